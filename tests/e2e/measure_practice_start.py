#!/usr/bin/env python3
"""Measures, on a private virtual desktop, how long "Start Practice" takes from the click to the
entry's document window standing where its saved layout puts it, with every restore delay at 0,
and compares it with how long the document application alone needs to show its window. Not a
test: it prints the figures. Needs KORVANE_EXECUTABLE and KORVANE_DEMO_LIBRARY (as the
end-to-end tests do) and xterm."""

import os
import sqlite3
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import (PRACTICE_WINDOW_TITLE, START_PRACTICE_BUTTON,  # noqa: E402
                         make_demo_library, start_korvane)
from xdesktop import VirtualDesktop, wait_until  # noqa: E402

TITLE = "korvane-measure-doc"
ENTRY = "korvane-measure.desktop"
COMMAND = ["xterm", "-T", TITLE, "-geometry", "60x15+40+40", "-hold", "-e", "cat"]
PLACE = (300, 200)
POLL_MS = 100
RUNS = 3


def settings_map(values):
    """A map of numbers as QSettings writes it to an INI file."""
    data = struct.pack(">II", 8, len(values))  # QVariantMap, entries
    for key, value in values.items():
        name = key.encode("utf-16-be")
        data += struct.pack(">I", len(name)) + name + struct.pack(">Id", 6, value)
    return "@Variant(" + "".join(f"\\x{byte:02x}" for byte in data) + ")"


def prepare(desktop, library):
    document = desktop.path("docs", "measure.txt")
    os.makedirs(os.path.dirname(document))
    with open(document, "w") as text:
        text.write("measure\n")
    applications = desktop.path(".local", "share", "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, ENTRY), "w") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=Korvane Measure\n"
                    f"Exec={' '.join(COMMAND)} %f\nMimeType=text/plain;\n")
    os.makedirs(desktop.path(".config", "KorvaneApp"), exist_ok=True)
    with open(desktop.path(".config", "mimeapps.list"), "w") as mimeapps:
        mimeapps.write(f"[Default Applications]\ntext/plain={ENTRY}\n")
    layout = (f'[{{"app":"{ENTRY}","title":"{TITLE}","x":{PLACE[0]},"y":{PLACE[1]},'
              '"width":500,"height":300,"index":0}]')
    with sqlite3.connect(library) as db:
        asset = db.execute("INSERT INTO assets (name, path, kind) VALUES ('Measure', ?, "
                           "'text/plain')", (document,)).lastrowid
        playlist = db.execute("INSERT INTO playlists (name, archived, sort_order) VALUES "
                              "('Measure', 0, -1)").lastrowid
        db.execute("INSERT INTO playlist_items (playlist_id, item_type, item_id, position) "
                   "VALUES (?, 'asset', ?, 0)", (playlist, asset))
        db.execute("INSERT INTO window_snapshots (ref_type, ref_id, snapshot_name, "
                   "snapshot_data) VALUES ('asset', ?, 'default', ?)", (asset, layout))
    with open(desktop.path(".config", "KorvaneApp", "PracticeWindow.conf"), "w") as settings:
        settings.write("[General]\n"
                       f"last_playlist_id={playlist}\n"
                       "minimize_on_launch=false\n"
                       "restore_global_delay_sec=0\n"
                       f"restore_poll_interval_ms={POLL_MS}\n"
                       "restore_stable_polls_required=1\n"
                       f"app_restore_delays={settings_map({ENTRY: 0.0, 'xterm': 0.0})}\n")


def document_window(desktop):
    found = subprocess.run(["xdotool", "search", "--name", f"^{TITLE}$"],
                           env=desktop.environment(), capture_output=True, text=True)
    windows = found.stdout.split()
    return int(windows[0]) if windows else None


def app_alone(desktop):
    """Seconds from starting the document application to its window being there."""
    started = time.monotonic()
    program = subprocess.Popen(COMMAND, env=desktop.environment())
    wait_until(lambda: document_window(desktop), "the document window")
    shown = time.monotonic() - started
    program.terminate()
    program.wait()
    wait_until(lambda: not document_window(desktop), "the document window to go")
    return shown


def practice_start(desktop):
    """Seconds from the click on "Start Practice" to the document window at its saved place."""
    library = make_demo_library(desktop)
    prepare(desktop, library)
    korvane = start_korvane(desktop, library)
    practice = desktop.find_window(PRACTICE_WINDOW_TITLE, korvane)
    time.sleep(1.0)  # let the window settle before the click is timed
    x, y = START_PRACTICE_BUTTON
    started = time.monotonic()
    desktop.run("xdotool", "mousemove", "--window", str(practice), str(x), str(y), "click", "1")

    def placed():
        window = document_window(desktop)
        if not window:
            return False
        geometry = desktop.geometry(window)
        return (geometry.x, geometry.y) == PLACE
    wait_until(placed, "the document window at its saved place", timeout=60)
    return time.monotonic() - started, korvane


def main():
    alone, launched = [], []
    for run in range(RUNS):
        with VirtualDesktop() as desktop:
            alone.append(app_alone(desktop))
            seconds, korvane = practice_start(desktop)
            launched.append(seconds)
            if run == 0:
                for line in korvane.output().splitlines():
                    if line.startswith("[RESTORE]"):
                        print("   ", line)
    for label, values in (("application alone", alone), ("Start Practice to placed", launched)):
        print(f"{label}: " + ", ".join(f"{value * 1000:.0f} ms" for value in values))
    excess = min(launched) - min(alone)
    print(f"best run: {excess * 1000:.0f} ms more than the application alone "
          f"(poll interval {POLL_MS} ms)")


if __name__ == "__main__":
    main()
