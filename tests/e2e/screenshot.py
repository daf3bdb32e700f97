#!/usr/bin/env python3
"""Writes practice-window.png and compact-timer.png into the folder given: Korvane's practice
window on a fresh demo library, and the compact timer that "Start Practice" brings up, on a
private virtual desktop. KORVANE_EXECUTABLE and KORVANE_DEMO_LIBRARY name the
built programs (scripts/screenshot.sh sets them)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import (PRACTICE_WINDOW_TITLE, make_demo_library, open_playlist_at_start,  # noqa: E402
                         start_korvane, start_practice)
from xdesktop import VirtualDesktop  # noqa: E402


def main(output_folder):
    os.makedirs(output_folder, exist_ok=True)
    with VirtualDesktop() as desktop:
        library = make_demo_library(desktop)
        open_playlist_at_start(desktop, library, "Warm-up")
        korvane = start_korvane(desktop, library)
        window = desktop.find_window(PRACTICE_WINDOW_TITLE, korvane)
        png = os.path.join(output_folder, "practice-window.png")
        desktop.screenshot(window, png)
        print(png)
        timer = start_practice(desktop, korvane, window, "Technique")
        png = os.path.join(output_folder, "compact-timer.png")
        desktop.screenshot(timer, png)
        print(png)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: screenshot.py OUTPUT_FOLDER")
    main(os.path.abspath(sys.argv[1]))
