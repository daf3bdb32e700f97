#!/usr/bin/env python3
"""Writes practice-window.png into the folder given: Korvane's practice window on a fresh demo
library, on a private virtual desktop. KORVANE_EXECUTABLE and KORVANE_DEMO_LIBRARY name the
built programs (scripts/screenshot.sh sets them)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import PRACTICE_WINDOW_TITLE, make_demo_library, start_korvane  # noqa: E402
from xdesktop import VirtualDesktop  # noqa: E402


def main(output_folder):
    os.makedirs(output_folder, exist_ok=True)
    with VirtualDesktop() as desktop:
        korvane = start_korvane(desktop, make_demo_library(desktop))
        window = desktop.find_window(PRACTICE_WINDOW_TITLE, korvane)
        png = os.path.join(output_folder, "practice-window.png")
        desktop.screenshot(window, png)
        print(png)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: screenshot.py OUTPUT_FOLDER")
    main(os.path.abspath(sys.argv[1]))
