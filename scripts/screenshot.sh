#!/usr/bin/env bash
# Builds Korvane where needed and writes screenshots of its practice and library windows (and the
# dialogs opened from them: settings, default applications, tags, link, item edit), and of
# the compact timer that "Start Practice" brings up on a fresh demo library, and of the library
# window on an empty one and of the playlist archive with a search typed, each on a private
# virtual X display: your display, home and libraries are not touched.
# Usage: scripts/screenshot.sh [OUTPUT_FOLDER]   (default: build/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$root/build/screenshots}")
bash "$root/scripts/install-deps.sh"

# The test build (as scripts/test.sh configures it) holds the demo library maker.
build="$root/build/test"
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON \
        -DKORVANE_BUILD_TESTS=ON -DKORVANE_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target korvane korvane_demo_library korvane_etude_viewer

export KORVANE_EXECUTABLE="$build/src/app/korvane"
export KORVANE_DEMO_LIBRARY="$build/tests/e2e/korvane_demo_library"
export KORVANE_ETUDE_VIEWER="$build/tests/e2e/korvane_etude_viewer"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
exec /usr/bin/python3 -B "$root/tests/e2e/screenshot.py" "$output"
