#!/bin/sh
# Sets up a Debian 12 machine, builds with AddressSanitizer and UBSan, and runs every test headless.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/tools/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVDR_SANITIZE=ON
cmake --build "$ROOT/build/test"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
cd "$ROOT/build/test"
ctest --output-on-failure -j "$(nproc)" "$@"
