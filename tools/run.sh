#!/bin/sh
# Sets up a Debian 12 machine, builds the game (Release, the build the test command checks) and starts it from its
# assembled data folder.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/tools/setup.sh"
"$ROOT/tools/build.sh" release
cd "$ROOT/build/release/game"
exec ./vdr "$@"
