# The test suites, the benchmark and qelmin-render are optional parts:
# QELMIN_TESTS, QELMIN_BENCHMARKS and QELMIN_RENDER are ON (required: a
# missing dependency stops the configure and names the install command),
# AUTO (built when their dependencies are installed, else skipped with one
# message) or OFF.

# qelmin_optional_part(<result> <option> <part> <group> [<found-variable> <name>]...)
# Sets <result> in the caller to whether <part> can be built: whether every
# <found-variable> is true. What is missing is named by its <name>, with the
# scripts/install-deps <group> that installs it; <option> says whether that
# skips the part or stops the configure.
function(qelmin_optional_part result option part group)
    set(missing "")
    set(requirements ${ARGN})
    while(requirements)
        list(POP_FRONT requirements found name)
        if(NOT ${found})
            list(APPEND missing ${name})
        endif()
    endwhile()
    if(NOT missing)
        set(${result} TRUE PARENT_SCOPE)
        return()
    endif()
    list(JOIN missing ", " missing_text)
    if(${option} STREQUAL "AUTO")
        message(STATUS "Skipping ${part}: ${missing_text} not found (scripts/install-deps ${group} installs it)")
        set(${result} FALSE PARENT_SCOPE)
    else()
        message(FATAL_ERROR "Cannot build ${part} without ${missing_text}: install with scripts/install-deps ${group}, "
                            "or configure with -D${option}=AUTO to skip what is missing")
    endif()
endfunction()
