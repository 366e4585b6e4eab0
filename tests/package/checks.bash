# The counting of checks, sourced by check-package and check-installed:
# `check WHAT COMMAND...` runs COMMAND and says ok or FAILED for WHAT;
# `checks_passed NAME` prints the tally and succeeds when none failed.
passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok: $what"
    else
        failed=$((failed + 1))
        echo "FAILED: $what" >&2
    fi
}
checks_passed() {
    echo "$1: $passed passed, $failed failed"
    [[ $failed -eq 0 ]]
}
