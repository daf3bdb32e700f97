#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix and on an X display of its own, both made
# for this run and removed after it; exits with the program's exit code.
#
#   run-under-wine.sh PROGRAM.exe [ARGUMENTS...]
#
# KORVANE_WINE_TIMING=1 prints how long the prefix took to set up.
set -euo pipefail

if (($# < 1)); then
    echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2
    exit 2
fi

wine=$(command -v wine || command -v wine64 || true)
if [[ -z "$wine" ]]; then
    echo "$0: Wine is not installed" >&2
    exit 2
fi

work=$(mktemp -d -t korvane-wine.XXXXXX)
xvfb_pid=
openbox_pid=
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    [[ -n "$openbox_pid" ]] && kill "$openbox_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# A time-out of the test runner ends the run through the same clean-up.
trap 'exit 143' TERM INT HUP

# Nothing of the user's own is read or written: home, configuration and prefix are the run's.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME"
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# No .NET or HTML engine to install, no menu entries or file associations for the real desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64

# Xvfb picks a free display number and writes it once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        cat "$work/xvfb.log" >&2
        exit 2
    fi
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
# The window manager is up once it names itself on the root window.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

started=$(date +%s%N)
"$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Windows are shown on a Wine desktop of its own (one X window), where Wine minimises, maximises
# and moves them itself as Windows does. Left to the X window manager, state changes come back
# late and undo a move made right after them.
"$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
# The desktop is made when the first program needs it: start again with the settings saved.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
if [[ "${KORVANE_WINE_TIMING:-}" == 1 ]]; then
    echo "wine prefix ready in $((($(date +%s%N) - started) / 1000000)) ms" >&2
fi

# Waited for in the background, so that a signal to this script is handled at once.
"$wine" "$@" &
program=$!
status=0
wait "$program" || status=$?
exit "$status"
