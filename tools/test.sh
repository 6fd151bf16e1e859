#!/bin/sh
# Sets up a Debian 12 machine, builds both builds and runs every test headless in each: the Release build that
# tools/run.sh makes (the whole story played included, while the sanitizer build compiles; the story and program
# binaries' shuffled shards, label "order-long", are left out for time, see the README) and the Debug build with
# AddressSanitizer and UBSan (all but the whole story, which takes most of the time under the sanitizers and is
# played in Release).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/tools/setup.sh"
"$ROOT/tools/build.sh" release
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
jobs=$(nproc)
status=0
# The whole story, the longest test by far, starts as soon as its build is there and plays while the sanitizer build
# compiles: beside both suites it would get a thirtieth of the machine, thousands of frames each waiting their turn.
story_log="$ROOT/build/release/ctest-story.log"
(cd "$ROOT/build/release" && ctest --output-on-failure -L story "$@" >"$story_log" 2>&1) &
story=$!
"$ROOT/tools/build.sh" sanitize
# The Release suite runs beside the sanitizer suite (and the story's end): every test is meant to give the same
# result at any load. Its report follows the sanitizer suite's.
log="$ROOT/build/release/ctest.log"
(cd "$ROOT/build/release" && ctest --output-on-failure -j "$jobs" -LE "order-long|story" "$@" >"$log" 2>&1) &
release=$!
echo "== Sanitizer build (build/test)"
(cd "$ROOT/build/test" && ctest --output-on-failure -j "$jobs" -LE story "$@") || status=1
wait "$release" || status=1
wait "$story" || status=1
echo "== Release build (build/release)"
cat "$log"
echo "== Release build, the whole story (build/release)"
cat "$story_log"
exit "$status"
