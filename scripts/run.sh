#!/usr/bin/env bash
# Installs what is missing, builds Korvane and starts it on its default library.
# Arguments are passed on to the program (for example --db-path FILE).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build="$root/build/release"
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKORVANE_BUILD_TESTS=OFF
fi
cmake --build "$build" --target korvane

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: starting Korvane on a virtual X display (Xvfb)."
    exec xvfb-run -a "$build/src/app/korvane" "$@"
fi
exec "$build/src/app/korvane" "$@"
