#!/usr/bin/env python3
"""A practice run on a real desktop: "Start Practice" opens the entry's document in its default
application and puts the window where the entry's saved layout has it, the timer's layout button
stores where the windows are now, and the timer's "next" puts the entry's application away and
opens the next entry's. An application that asks before closing is left running.

Written to KORVANE_E2E_ARTEFACTS/<test> (default: ./practice_run, CTest: the build folder's
practice_run): screenshots of the screen after each step, the applications' own log of when
their windows were mapped (mapped-windows.log) and timings.json: per document the moment of the
click that opened it, its window's first mapping and when the test saw it in place, to compare
the program's wait with the application's own start-up."""

import json
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import (PRACTICE_WINDOW_TITLE, open_playlist_at_start, start_korvane,  # noqa: E402
                         start_practice, timer_title)
from practice_fixture import (ENTRIES, ETUDE_VIEWER, MAP_LOG_VARIABLE,  # noqa: E402
                              PLAYLIST, default_application, install_document_apps,
                              make_practice_library, mapped_windows, process_running, saved_layout,
                              window_pid)
from xdesktop import Rect, VirtualDesktop, wait_until  # noqa: E402

# The applications come up this late, so that the program must wait for their windows rather
# than find them at once; KORVANE_E2E_APP_STARTUP_MS sets another delay for a measurement.
APP_STARTUP_MS = int(os.environ.get("KORVANE_E2E_APP_STARTUP_MS", "1500"))
RESTORE_PROGRESS_TITLE = "Restoring Window Layout"
# How far a restored window may be from its saved frame.
TOLERANCE = 20
# The compact timer's buttons, from its layout: the layout button is the top row's first (inside
# the 6 px side and 3 px top margins, centred in the 28 px row); "next" is the main row's third
# button from the right (28 px buttons, 6 px apart, then the 6 px margin).
LAYOUT_BUTTON = (16, 17)
NEXT_BUTTON_FROM_BOTTOM_RIGHT = (6 + 28 + 6 + 28 + 6 + 14, 3 + 14)


def near(frame, target):
    return all(abs(a - b) <= TOLERANCE for a, b in (
        (frame.x, target.x), (frame.y, target.y),
        (frame.width, target.width), (frame.height, target.height)))


class PracticeRun(unittest.TestCase):
    def setUp(self):
        self.artefacts = os.path.join(
            os.environ.get("KORVANE_E2E_ARTEFACTS", os.path.abspath("practice_run")),
            self._testMethodName)
        os.makedirs(self.artefacts, exist_ok=True)
        self.desktop = self.enterContext(VirtualDesktop())
        self.map_log = os.path.join(self.artefacts, "mapped-windows.log")
        if os.path.exists(self.map_log):
            os.remove(self.map_log)
        self.timings = {}

    def start(self, asking=()):
        """Korvane on the playlist "Practice Run", with the applications registered."""
        install_document_apps(self.desktop, asking, APP_STARTUP_MS)
        self.library = make_practice_library(self.desktop)
        for entry in ENTRIES:
            # The desktop itself must know the applications (the program finds the types by
            # name through the compiled MIME database, which xdg-mime does by content).
            self.assertEqual(default_application(self.desktop, entry.app.mime_type),
                             entry.app.desktop_id)
        open_playlist_at_start(self.desktop, self.library, PLAYLIST)
        # The applications that the program starts inherit the log's name from it.
        environment = dict(self.desktop.environment(), **{MAP_LOG_VARIABLE: self.map_log})
        self.korvane = start_korvane(self.desktop, self.library, environment=environment)
        self.practice = self.desktop.find_window(PRACTICE_WINDOW_TITLE, self.korvane)
        # The program finds each type by the file's name and its application in this home.
        for entry in ENTRIES:
            line = re.compile(rf"^\s*\.{entry.app.extension} \u2192 .*"
                              rf"\({re.escape(entry.app.desktop_id)}\)$", re.MULTILINE)
            wait_until(lambda: line.search(self.korvane.output()),
                       f"the default application for .{entry.app.extension} in the scan")

    def screenshot(self, name):
        self.desktop.run("import", "-window", "root", os.path.join(self.artefacts, name + ".png"))

    def settled(self):
        """Waits until no restore's progress box is up: it is modal, so it would take a click."""
        def no_progress_box():
            return not self.desktop.query("xdotool", "search", "--onlyvisible", "--name",
                                          f"^{RESTORE_PROGRESS_TITLE}$")

        wait_until(no_progress_box, f"the box {RESTORE_PROGRESS_TITLE!r} to close")

    def click(self, window, x, y):
        self.desktop.run("xdotool", "mousemove", "--window", str(window), str(x), str(y),
                         "click", "1")

    def click_next(self, timer):
        size = self.desktop.geometry(timer)
        right, bottom = NEXT_BUTTON_FROM_BOTTOM_RIGHT
        self.click(timer, size.width - right, size.height - bottom)

    def placed(self, entry, since):
        """Waits for the entry's document window to come up and be put at its saved frame;
        records when it was mapped and when it was seen in place."""
        try:
            window = self.desktop.find_window(entry.document, self.korvane)
            wait_until(lambda: near(self.desktop.outer_geometry(window), entry.layout),
                       f"{entry.document} at {entry.layout}")
        finally:
            self.screenshot(f"{entry.document}-placed")
        seen = time.time()
        mapped = [moment for moment, _, title in mapped_windows(self.map_log)
                  if title == entry.document]
        self.timings[entry.document] = {
            "clicked": since, "first_mapped": mapped[0] if mapped else None,
            "seen_in_place": seen}
        with open(os.path.join(self.artefacts, "timings.json"), "w") as timings:
            json.dump(self.timings, timings, indent=2)
        if mapped:
            print(f"{entry.document}: mapped {mapped[0] - since:.2f} s and seen in place "
                  f"{seen - since:.2f} s after the click", file=sys.stderr)
        return window

    def quit(self):
        self.settled()
        self.desktop.close(self.practice)
        self.assertEqual(self.korvane.finish(), 0, self.korvane.output())

    def test_run_through_the_playlist(self):
        self.start()
        first, second = ENTRIES
        clicked = time.time()
        timer = start_practice(self.desktop, self.korvane, self.practice, first.name)
        self.screenshot("start-practice")
        etude = self.placed(first, clicked)
        etude_pid = window_pid(self.desktop, etude)
        self.settled()

        # The user arranges the window anew and saves the layout from the timer.
        moved = Rect(150, 180, 600, 400)
        self.desktop.resize(etude, moved.width, moved.height)
        self.desktop.move(etude, moved.x, moved.y)
        frame = self.desktop.outer_geometry(etude)
        self.click(timer, *LAYOUT_BUTTON)
        saved = self.desktop.find_window("Layout Saved", self.korvane)
        self.screenshot("layout-saved")
        self.desktop.close(saved)

        def stored():
            records = saved_layout(self.library, first) or []
            return next((r for r in records if r.get("title") == first.document), None)

        record = wait_until(stored, "the new layout in the library")
        self.assertTrue(near(Rect(record["x"], record["y"], record["width"], record["height"]),
                             frame), f"stored {record}, the window is at {frame}")
        # Saved from the compact form, the layout also keeps where the timer is.
        timer_at = self.desktop.geometry(timer)
        self.assertIn((timer_at.x, timer_at.y), [
            (r["x"], r["y"]) for r in saved_layout(self.library, first)
            if r.get("app") == "CompactTimer"])

        clicked = time.time()
        self.click_next(timer)
        self.desktop.find_window(timer_title(second.name), self.korvane)
        self.placed(second, clicked)
        wait_until(lambda: not process_running(etude_pid), f"{ETUDE_VIEWER.program} to be closed")
        self.screenshot("next-entry")
        self.quit()

    def test_application_asking_to_save_is_left_running(self):
        self.start(asking=(ETUDE_VIEWER,))
        first, second = ENTRIES
        clicked = time.time()
        timer = start_practice(self.desktop, self.korvane, self.practice, first.name)
        etude = self.placed(first, clicked)
        etude_pid = window_pid(self.desktop, etude)
        self.settled()
        before_next = len(self.korvane.output())

        clicked = time.time()
        self.click_next(timer)
        self.placed(second, clicked)
        self.screenshot("asking-application-left")
        self.assertTrue(process_running(etude_pid), "the asking application was ended")
        self.assertIn(etude, [int(found) for found in self.desktop.run(
            "xdotool", "search", "--onlyvisible", "--name", first.document).split()])
        reported = self.korvane.output()[before_next:]
        self.assertIn(f"Still running after clean-up: {ETUDE_VIEWER.name}", reported,
                      "the application left running is not named as the user knows it")
        self.quit()


if __name__ == "__main__":
    unittest.main(verbosity=2)
