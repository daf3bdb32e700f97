#!/usr/bin/env bash
# Measures how closely the beat display follows the metronome's sound, and whether the sound has
# gaps, on the route most desktops use: PortAudio -> ALSA's pulse plugin -> PulseAudio. A private
# PulseAudio daemon plays into a null sink; its monitor is recorded while the metronome plays, once
# on an idle machine and once with both cores loaded. A measurement, not a test: it needs a few
# packages the project does not install.
#
# usage: scripts/measure_beat_sync.sh [SECONDS] [BPM]    (defaults: 20 s at 120 bpm)
set -euo pipefail

seconds=${1:-20}
bpm=${2:-120}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/measure"

missing=()
command -v pulseaudio >/dev/null || missing+=(pulseaudio)
command -v parec >/dev/null || missing+=(pulseaudio-utils)
command -v stress-ng >/dev/null || missing+=(stress-ng)
ls /usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so >/dev/null 2>&1 || missing+=(libasound2-plugins)
if ((${#missing[@]})); then
    echo "measure_beat_sync: install the Debian packages: ${missing[*]}" >&2
    exit 1
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TOOLS=ON \
    -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCHMARKS=OFF -DKORVANE_SANITIZE=OFF >/dev/null
cmake --build "$build" --target beat_sync_probe -- -j2 >/dev/null

work=$(mktemp -d)
pulse_pid=""
stress_pid=""
cleanup() {
    [[ -n $stress_pid ]] && kill "$stress_pid" 2>/dev/null || true
    [[ -n $pulse_pid ]] && kill "$pulse_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A daemon of our own: private runtime folder, home and socket, no other modules, never idle-exits.
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_SERVER="unix:$work/native"
export JACK_NO_START_SERVER=1
cat >"$work/default.pa" <<PA
load-module module-null-sink sink_name=probe rate=44100 channels=2
load-module module-native-protocol-unix auth-anonymous=1 socket=$work/native
set-default-sink probe
PA
# alsa-lib's default device becomes the daemon (the pulse plugin of libasound2-plugins).
printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$HOME/.asoundrc"

pulseaudio --system=false --daemonize=no --exit-idle-time=-1 --use-pid-file=no -n \
    -F "$work/default.pa" --log-target=file:"$work/pulse.log" &
pulse_pid=$!
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
    echo "measure_beat_sync: PulseAudio did not start:" >&2
    cat "$work/pulse.log" >&2
    exit 1
fi

# PortAudio's device scan complains about every ALSA device it cannot open; that goes to a file,
# shown only when the probe fails.
probe() {
    if ! "$build/tools/beat_sync_probe" "$seconds" "$bpm" parec -d probe.monitor --raw \
        --format=float32le --channels=1 --rate=44100 --latency-msec=5 2>"$work/probe.err"; then
        grep -v -e '^ALSA lib' -e '^Jack' -e '^jack' -e '^Cannot connect' "$work/probe.err" >&2
        return 1
    fi
}

echo "== idle machine, $seconds s at $bpm bpm"
probe
echo "== stress-ng --cpu 2"
stress-ng --cpu 2 --timeout $((seconds + 30))s --quiet &
stress_pid=$!
sleep 1
probe
