#!/bin/sh
# Configures and builds one of the two builds: "release" (what players run, in build/release) or "sanitize" (Debug
# with AddressSanitizer and UBSan, in build/test). Both build the tests, and both treat warnings as errors.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
release) folder=release; flags="-DCMAKE_BUILD_TYPE=Release" ;;
sanitize) folder=test; flags="-DCMAKE_BUILD_TYPE=Debug -DVDR_SANITIZE=ON" ;;
*) echo "usage: $0 release|sanitize" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086 # flags is a list of options
cmake -S "$ROOT" -B "$ROOT/build/$folder" -G Ninja $flags -DVDR_WERROR=ON
cmake --build "$ROOT/build/$folder"
