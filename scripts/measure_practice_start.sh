#!/usr/bin/env bash
# Times "Start Practice" to the last window placed against the document application alone, on a
# private virtual desktop. Build first: cmake --build build/test --target korvane_e2e -- -j2
set -euo pipefail
build="${1:-build/test}"
root="$(cd "$(dirname "$0")/.." && pwd)"
export KORVANE_EXECUTABLE="$root/$build/src/app/korvane"
export KORVANE_DEMO_LIBRARY="$root/$build/tests/e2e/korvane_demo_library"
exec python3 "$root/tests/e2e/measure_practice_start.py"
