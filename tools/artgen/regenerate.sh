#!/bin/sh
# Builds the art generator natively and redraws every bitmap under art/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# One build folder per checkout, kept between runs so a redraw after a small change is quick.
build=${ARTGEN_BUILD_DIR:-${TMPDIR:-/tmp}/artgen-build-$(printf '%s' "$here" | cksum | cut -d' ' -f1)}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel >/dev/null
"$build/artgen" "$root/art"
