#!/usr/bin/env bash
# Installs the build into a scratch prefix, builds the embed example against
# it through pkg-config as an embedding program would, once on the shared
# library and once on the archive (pkg-config --static, linked -static), and checks that each one's
# rendering of MODULE, started by a seek and narrowed, is the one
# qelmin-render makes.
# Usage: pkg_config_test.sh BUILD_DIR C_COMPILER QELMIN_RENDER MODULE [EXTRA_FLAGS]
set -euo pipefail
build_dir=$1
cc=$2
render=$3
module=$4
extra_flags=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$scratch/prefix" -name qelmin.pc)")
libdir=$(pkg-config --variable=libdir qelmin)
# shellcheck disable=SC2046,SC2086 # the flags are lists of words
"$cc" -std=c11 -Wall -Wextra -Werror $extra_flags "$here/embed.c" $(pkg-config --cflags --libs qelmin) -o "$scratch/embed"
# Read whole, not through grep -q, which would leave the pipe at its first
# match and could end ldd by a closed pipe.
libraries=$(LD_LIBRARY_PATH=$libdir ldd "$scratch/embed")
[[ $libraries == *"libqelmin.so.0 => $libdir/"* ]]
programs=(embed)
# The sanitizers' runtimes link only dynamically.
if [[ -z $extra_flags ]]; then
    # shellcheck disable=SC2046
    "$cc" -std=c11 -Wall -Wextra -Werror "$here/embed.c" $(pkg-config --static --cflags --libs qelmin) -static \
        -o "$scratch/embed-static"
    if [[ $(readelf -d "$scratch/embed-static") == *"[libqelmin"* ]]; then
        echo "the static embed links a qelmin library" >&2
        exit 1
    fi
    programs+=(embed-static)
fi

seconds=3
"$render" "$module" -o "$scratch/render.raw" --raw --quiet --frames $((seconds * 44100)) --start 1.5 --separation 40
for program in "${programs[@]}"; do
    LD_LIBRARY_PATH=$libdir "$scratch/$program" "$module" "$scratch/embed.wav" "$seconds" 1.5 40 2>"$scratch/diagnostics"
    grep -qx $'channels: 0000000[0-9A-C] \r' "$scratch/diagnostics"
    grep -qx "title: $("$render" --info "$module" | sed -n 's/^title: *//p')" "$scratch/diagnostics"
    grep -qx "wrote frames 66150 to $((66150 + seconds * 44100 - 1))" "$scratch/diagnostics"
    [[ $(head -c 4 "$scratch/embed.wav") == RIFF ]]
    [[ $(stat -c %s "$scratch/embed.wav") -eq $((44 + seconds * 44100 * 4)) ]]
    cmp <(tail -c +45 "$scratch/embed.wav") "$scratch/render.raw"
    if cmp -s "$scratch/render.raw" <(head -c $((seconds * 44100 * 4)) /dev/zero); then
        echo "pkg_config_test: the render is silent" >&2 # it must sound
        exit 1
    fi
    [[ ! -e "$scratch/embed.wav.part" ]]
done
echo "embed, built through pkg-config, renders $seconds s of $(basename "$module") from a seek, narrowed, as qelmin-render does"
