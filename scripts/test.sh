#!/usr/bin/env bash
# Installs what is missing, builds Korvane, its tests and benchmarks with the sanitizers, and runs
# the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

# The benchmarks are compiled too (not run), so that they cannot fall behind the code.
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON \
    -DKORVANE_BUILD_TESTS=ON -DKORVANE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure --parallel 2 "$@"
