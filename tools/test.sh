#!/bin/sh
# Sets up a Debian 12 machine, builds both builds and runs every test headless in each: the Release build that
# tools/run.sh makes (the whole story played included; the story and program binaries' shuffled shards, label
# "order-long", are left out for time, see the README) and the Debug build with AddressSanitizer and UBSan (all but
# the whole story, which takes most of the time under the sanitizers and is played in Release).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/tools/setup.sh"
"$ROOT/tools/build.sh" release
"$ROOT/tools/build.sh" sanitize
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
jobs=$(nproc)
status=0
# The Release suite runs beside the sanitizer suite: its long whole-story test overlaps the rest, and every test is
# meant to give the same result at any load. Its report follows the sanitizer suite's.
log="$ROOT/build/release/ctest.log"
(cd "$ROOT/build/release" && ctest --output-on-failure -j "$jobs" -LE order-long "$@" >"$log" 2>&1) &
release=$!
echo "== Sanitizer build (build/test)"
(cd "$ROOT/build/test" && ctest --output-on-failure -j "$jobs" -LE story "$@") || status=1
wait "$release" || status=1
echo "== Release build (build/release)"
cat "$log"
exit "$status"
