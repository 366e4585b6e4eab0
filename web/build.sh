#!/usr/bin/env bash
# Builds the browser player into OUT_DIR: the page, its scripts, and the core
# with the C API compiled to a standalone WebAssembly module (no JavaScript
# glue, no imports) by emscripten.
# Usage: [QELMIN_WERROR=ON] web/build.sh OUT_DIR
set -euo pipefail
out=${1:?usage: web/build.sh OUT_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"

# What the worklet and the workers call: play, mute and the mix, the song
# panel, and the pattern view.
exports=(qelmin_player_size qelmin_player_alignment qelmin_load qelmin_render qelmin_skip qelmin_text
         qelmin_seek qelmin_position qelmin_set_separation qelmin_set_mute_mask qelmin_mute_mask qelmin_set_volume
         qelmin_title qelmin_format_tag qelmin_channel_count qelmin_song_length qelmin_pass_frames qelmin_passes_frames
         qelmin_sample_count qelmin_sample_name qelmin_sample_length qelmin_sample_loop_start
         qelmin_sample_loop_length qelmin_sample_volume
         qelmin_heard_order_index qelmin_heard_pattern qelmin_heard_row
         qelmin_channel_sample qelmin_channel_period16 qelmin_channel_volume qelmin_channel_mix_volume
         qelmin_cell_period qelmin_cell_sample qelmin_cell_effect qelmin_cell_parameter)
exported_functions=$(printf '_%s,' "${exports[@]}")

# The C API with what it wraps: every source of the core's three folders and
# the console text.
sources=("$root"/src/api/*.cpp "$root"/src/module/*.cpp "$root"/src/replay/*.cpp "$root"/src/output/*.cpp
         "$root"/src/console_text/*.cpp)

# Warnings stop the build only where asked (the Makefile's development builds).
werror=()
[[ ${QELMIN_WERROR:-OFF} == ON ]] && werror=(-Werror)

# Debian's emscripten runs on the system's Node.js, which finds its modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcc -std=c++20 -Oz -fno-exceptions -fno-rtti -Wall -Wextra "${werror[@]}" \
    -I"$root/include" -I"$root/src" "${sources[@]}" \
    --no-entry -sSTANDALONE_WASM -sEXPORTED_FUNCTIONS="${exported_functions%,}" \
    -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=64KB -sINITIAL_MEMORY=256KB \
    -o "$out/qelmin-partial.wasm"

# The worklet instantiates the module with no imports at all.
text=$(wasm-dis "$out/qelmin-partial.wasm")
if grep '^ (import ' <<<"$text" >&2; then
    echo "web/build.sh: qelmin.wasm must import nothing, but imports the above" >&2
    rm -f "$out/qelmin-partial.wasm"
    exit 1
fi
mv "$out/qelmin-partial.wasm" "$out/qelmin.wasm"
# What the page loads, all of which the service worker keeps for visits
# without a network, in a cache named after their content.
files=(index.html style.css player.js song-panel.js pattern-view.js cells.js playlist.js store.js waveform.js
       wav.js core.js worker.js worklet.js manifest.webmanifest icon.svg)
cp "${files[@]/#/$root/web/}" "$out/"
cp "$root/examples/demo.mod" "$out/demo.mod" # the module the page opens with
files+=(qelmin.wasm demo.mod)
content=$(cd "$out" && cat "${files[@]}" | sha256sum | cut -c1-16)
list=$(printf "'%s', " ./ "${files[@]:1}") # index.html is ./
sed -e "s/@CONTENT@/$content/" -e "s|@FILES@|${list%, }|" "$root/web/sw.js" >"$out/sw.js"
echo "web: $out/qelmin.wasm is $(stat -c %s "$out/qelmin.wasm") bytes; serve $out with any static file server"
