#!/usr/bin/env bash
# Installs the build into a scratch prefix, builds the embed example against
# it through pkg-config as an embedding program would, and renders a module.
# Usage: pkg_config_test.sh BUILD_DIR C_COMPILER [EXTRA_FLAGS]
set -euo pipefail
build_dir=$1
cc=$2
extra_flags=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$scratch/prefix" -name qelmin.pc)")
# shellcheck disable=SC2046,SC2086 # the flags are lists of words
"$cc" -std=c11 -Wall -Wextra -Werror $extra_flags "$here/embed.c" $(pkg-config --cflags --libs qelmin) -o "$scratch/embed"

# A one-note module: sample 1 is a looping 64-byte square wave at full
# volume, played on row 0 of the only pattern.
module=$scratch/note.mod
head -c $((1084 + 1024 + 64)) /dev/zero >"$module"
poke() { printf "$2" | dd of="$module" bs=1 seek="$1" conv=notrunc status=none; }
poke 42 '\000\040\000\100\000\000\000\040' # length 32 words, finetune 0, volume 64, loop 0 … 32 words
poke 950 '\001'                            # song length 1, order table all pattern 0
poke 1080 'M.K.'
poke 1084 '\001\254\020\000'               # sample 1, period 428
poke 2108 "$(printf '\\100%.0s' {1..32})$(printf '\\300%.0s' {1..32})"

"$scratch/embed" "$module" "$scratch/note.wav" 1 2>"$scratch/diagnostics"
grep -qx $'channels: 00000004 \r' "$scratch/diagnostics"
[[ $(head -c 4 "$scratch/note.wav") == RIFF ]]
[[ $(stat -c %s "$scratch/note.wav") -eq $((44 + 44100 * 4)) ]]
! cmp -s <(tail -c +45 "$scratch/note.wav") <(head -c $((44100 * 4)) /dev/zero) # it sounds
[[ ! -e "$scratch/note.wav.part" ]]
echo "embed built through pkg-config and rendered one second"
