#!/bin/sh
# Sets up a Debian 12 machine, builds the game (Release) and starts it from its assembled data folder.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/tools/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVDR_TESTS=OFF -DVDR_BENCHMARKS=OFF
cmake --build "$ROOT/build/release"
cd "$ROOT/build/release/game"
exec ./vdr "$@"
