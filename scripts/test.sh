#!/usr/bin/env bash
# Installs what is missing, builds Korvane with the sanitizers and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build="$root/build/test"
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON \
        -DKORVANE_BUILD_TESTS=ON -DKORVANE_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build"
cd "$build"
ctest --output-on-failure --parallel 2 "$@"
