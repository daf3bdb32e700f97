#!/usr/bin/env python3
"""The practice session with real PDF viewers of the system: the applications an entry opened
are put away when the practice window closes with desktop clean-up on (and left with it off),
and when the timer moves to the next entry; the timer's layout button captures the viewer's
window.

The playlist "Sight Reading" of practice_fixture.py, its PDFs opened by MuPDF or zathura as the
desktop's default viewer. Widgets are found through the accessibility bus by their accessible
names. SightReading is the base of the tests of the session's settings as well."""

import json
import os
import re
import signal
import sqlite3
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from drag import Accessibility, centre, click  # noqa: E402
from korvane_run import (PRACTICE_WINDOW_TITLE, open_playlist_at_start, start_korvane,  # noqa: E402
                         start_practice, timer_title)
from practice_fixture import (MUPDF, PDF_ENTRIES, PDF_PLAYLIST, ZATHURA,  # noqa: E402
                              make_pdf_library, pdf_layout, pdf_path, use_pdf_viewer, viewer_pids)
from xdesktop import WAIT_SECONDS, HarnessError, Rect, VirtualDesktop, wait_until  # noqa: E402

# The boxes that 💾 can end in.
LAYOUT_OUTCOMES = ("Layout Saved", "Apps Not Running", "No Windows Found", "Error Saving Layout")
# How long an application that is to stay is watched after the program has quit.
STAYS_SECONDS = 2


class SightReading(unittest.TestCase):
    """Korvane on the playlist "Sight Reading" with a PDF viewer of the system."""

    def start(self, viewer=MUPDF, preferences=None, environment=None):
        self.desktop = self.enterContext(VirtualDesktop())
        self.accessibility = Accessibility(self.desktop)
        self.viewer = viewer
        self.scale = float((environment or {}).get("QT_SCALE_FACTOR", 1))
        use_pdf_viewer(self.desktop, viewer)
        self.library = make_pdf_library(self.desktop)
        open_playlist_at_start(self.desktop, self.library, PDF_PLAYLIST)
        if preferences:
            with open(self.desktop.path(".config", "KorvaneApp", "PracticeWindow.conf"),
                      "a") as settings:
                settings.writelines(f"{key}={value}\n" for key, value in preferences.items())
        self.korvane = start_korvane(self.desktop, self.library, environment=dict(
            self.accessibility.environment(), **(environment or {})))
        self.practice = self.desktop.find_window(PRACTICE_WINDOW_TITLE, self.korvane)
        # Viewers the program leaves running die with the display; ending them here keeps a
        # failed test from leaving them behind until then.
        self.addCleanup(self.end_viewers)

    def end_viewers(self):
        for entry in PDF_ENTRIES:
            for pid in viewer_pids(self.viewer, pdf_path(self.desktop, entry)):
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass

    # Widgets

    def look_up(self, window_title, name):
        """The widget as Accessibility.widget gives it, None while it does not show, with its
        areas in the screen's pixels: a program scaled by QT_SCALE_FACTOR reports them in its
        own, scaled ones."""
        found = self.accessibility.widget(window_title, name)
        if found and self.scale != 1:
            found["rect"] = self.native(found["rect"])
            for row in found["rows"]:
                for cell in row:
                    cell["rect"] = self.native(cell["rect"])
        return found

    def native(self, rect):
        return Rect(*(round(part * self.scale) for part in
                      (rect.x, rect.y, rect.width, rect.height)))

    def widget(self, window_title, name, condition=lambda widget: True, what=None):
        def ready():
            found = self.look_up(window_title, name)
            return found if found and condition(found) else None

        return wait_until(ready, what or f"the widget {name!r} in {window_title!r}")

    def click_widget(self, window_title, name):
        click(self.desktop, centre(self.widget(window_title, name)["rect"]))

    def shown(self, window_title, name):
        """What the widget shows: a spin box's value as digits; a label's text, read from its
        pixels (a label with an accessible name of its own gives the accessibility bus no text),
        digits and colons only. None while it does not show."""
        found = self.look_up(window_title, name)
        if not found:
            return None
        if found["value"] is not None:
            return str(round(found["value"]))
        area = found["rect"]
        crop = self.desktop.path("label.png")
        self.desktop.run("import", "-window", "root", "-crop",
                         f"{area.width}x{area.height}+{area.x}+{area.y}", "+repage", crop)
        # Enlarged and in grey, the type is large enough for the OCR engine to read.
        self.desktop.run("convert", crop, "-resize", "400%", "-colorspace", "Gray", "-normalize",
                         crop)
        done = subprocess.run(["tesseract", crop, "stdout", "--psm", "7", "-c",
                               "tessedit_char_whitelist=0123456789:"],
                              capture_output=True, text=True, timeout=WAIT_SECONDS)
        if done.returncode != 0:
            raise HarnessError(f"tesseract (Debian's tesseract-ocr) failed: {done.stderr}")
        return done.stdout.strip()

    def shows(self, window_title, name, expected):
        """Waits until the widget shows `expected`, a text or a condition on the text; a
        timeout names what it showed."""
        matches = expected if callable(expected) else lambda text: text == expected
        seen = []

        def showing():
            seen[:] = [self.shown(window_title, name)]
            return seen[0] is not None and matches(seen[0])

        try:
            wait_until(showing, f"{name!r} to show {expected!r}")
        except HarnessError:
            self.fail(f"{name!r} in {window_title!r} shows {seen[0]!r}, not {expected!r}")

    def type_into(self, window_title, name, text):
        """Clicks into the field, replaces what it holds with `text` and leaves it with Tab."""
        self.click_widget(window_title, name)
        self.desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+a")
        self.desktop.run("xdotool", "type", "--delay", "30", text)
        self.desktop.run("xdotool", "key", "Tab")

    def visible(self, title):
        found = self.desktop.query("xdotool", "search", "--onlyvisible", "--name",
                                   "^" + re.escape(title) + "$")
        return [int(window) for window in found.split()] if found else []

    # The practice run

    def start_practice(self, entry, button="Start Practice"):
        """Start (or Resume) Practice on the selected entry; the compact timer's window."""
        return start_practice(self.desktop, self.korvane, self.practice, entry.name,
                              press=lambda: self.click_widget(PRACTICE_WINDOW_TITLE, button))

    def viewer_pid(self, entry):
        """The viewer's process that shows the entry's document, once it runs."""
        pids = wait_until(lambda: viewer_pids(self.viewer, pdf_path(self.desktop, entry)),
                          f"{self.viewer.process} to show {entry.document}")
        self.assertEqual(len(pids), 1, f"{entry.document} opened more than once: {pids}")
        return pids[0]

    def viewer_window(self, entry):
        pattern = re.escape(entry.document)
        return wait_until(lambda: self.desktop.query("xdotool", "search", "--onlyvisible",
                                                     "--name", pattern),
                          f"the window of {entry.document}")

    def return_to_playlist(self, entry):
        """⬆ on the compact timer; waits until the practice window is back on the screen."""
        self.click_widget(timer_title(entry.name), "Return to Playlist")
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in self.desktop.run(
            "xprop", "-id", str(self.practice), "_NET_WM_STATE"),
            "the practice window to come back")
        self.desktop.run("xdotool", "windowactivate", "--sync", str(self.practice))

    def select_row(self, row):
        table = self.widget(PRACTICE_WINDOW_TITLE, "Playlist Items",
                            lambda found: len(found["rows"]) > row, f"row {row} in the table")
        click(self.desktop, centre(table["rows"][row][0]["rect"]))
        self.widget(PRACTICE_WINDOW_TITLE, "Playlist Items",
                    lambda table: table["rows"][row][0]["selected"], f"row {row} selected")

    def quit(self):
        self.desktop.close(self.practice)
        self.assertEqual(self.korvane.finish(), 0, self.korvane.output())


class ApplicationsPutAway(SightReading):
    def close_after_practice(self, viewer, cleanup):
        """Starts practice on the first entry and closes the practice window; the viewer's
        process id."""
        self.start(viewer, {"desktop_cleanup_enabled": str(cleanup).lower()})
        entry = PDF_ENTRIES[0]
        self.start_practice(entry)
        pid = self.viewer_pid(entry)
        self.viewer_window(entry)
        self.quit()
        return pid

    def closes_with_cleanup(self, viewer):
        pid = self.close_after_practice(viewer, cleanup=True)
        wait_until(lambda: not viewer_pids(viewer, pdf_path(self.desktop, PDF_ENTRIES[0])),
                   f"{viewer.process} ({pid}) to be closed")

    def test_closing_the_practice_window_closes_mupdf_with_cleanup(self):
        self.closes_with_cleanup(MUPDF)

    def test_closing_the_practice_window_closes_zathura_with_cleanup(self):
        self.closes_with_cleanup(ZATHURA)

    def test_closing_the_practice_window_leaves_the_viewer_without_cleanup(self):
        pid = self.close_after_practice(MUPDF, cleanup=False)
        deadline = time.monotonic() + STAYS_SECONDS
        while time.monotonic() < deadline:
            self.assertIn(pid, viewer_pids(MUPDF, pdf_path(self.desktop, PDF_ENTRIES[0])),
                          "the viewer was closed although desktop clean-up is off")
            time.sleep(0.1)

    def test_next_entry_closes_mupdf_and_the_layout_captures_its_window(self):
        self.start(MUPDF)
        first, second = PDF_ENTRIES
        self.start_practice(first)
        first_pid = self.viewer_pid(first)
        self.viewer_window(first)

        self.click_widget(timer_title(first.name), "Next playlist item")
        wait_until(lambda: self.visible(timer_title(second.name)), "the next entry's timer")
        self.viewer_pid(second)
        self.viewer_window(second)
        wait_until(lambda: first_pid not in viewer_pids(MUPDF, pdf_path(self.desktop, first)),
                   f"the first entry's {MUPDF.process} ({first_pid}) to be closed")

        self.click_widget(timer_title(second.name), "Window layout")
        outcome = wait_until(lambda: next((title for title in LAYOUT_OUTCOMES
                                           if self.visible(title)), None),
                             "the layout capture's message")
        self.assertEqual(outcome, "Layout Saved", self.korvane.output())
        records = pdf_layout(self.library, second) or []
        viewer_records = [record for record in records
                          if record.get("title", "").startswith(second.document)]
        self.assertEqual(len(viewer_records), 1, f"the stored layout: {records}")
        self.assertIn("mupdf", (viewer_records[0].get("app", "") + " "
                                + viewer_records[0].get("process_name", "")).lower(),
                      f"the stored record: {viewer_records[0]}")
        for window in self.visible("Layout Saved"):
            self.desktop.close(window)
        self.quit()


class OutOfTheWay(SightReading):
    """While the entry's saved layout is restored, the practice window stays minimised (its
    progress box used to bring it back over the music under openbox), and the compact timer
    leaves the keyboard to the viewer."""

    def save_layout(self, entry):
        record = {"app": self.viewer.desktop_id, "title": entry.document, "x": 200, "y": 150,
                  "width": 700, "height": 500}
        with sqlite3.connect(self.library) as db:
            db.execute(
                "INSERT INTO window_snapshots (ref_type, ref_id, snapshot_name, snapshot_data) "
                "SELECT 'asset', id, 'default', ? FROM assets WHERE name = ?",
                (json.dumps([record]), entry.name))

    def test_practice_window_stays_away_and_the_timer_takes_no_keyboard(self):
        self.start(MUPDF)
        entry = PDF_ENTRIES[0]
        self.save_layout(entry)
        self.start_practice(entry)
        self.viewer_window(entry)
        # The restore's waits (global and per application) and its polls take about 5 s.
        deadline = time.monotonic() + 6
        while time.monotonic() < deadline:
            self.assertIn("_NET_WM_STATE_HIDDEN", self.desktop.run(
                "xprop", "-id", str(self.practice), "_NET_WM_STATE"),
                "the practice window came back during the restore")
            time.sleep(0.2)
        focused = int(self.desktop.query("xdotool", "getwindowfocus") or 0)
        self.assertNotIn(focused, self.visible(timer_title(entry.name)),
                         "the compact timer took the keyboard from the viewer")
        self.assertNotEqual(focused, self.practice)
        self.assertIn("[RESTORE]", self.korvane.output(), "no layout restore ran")
        self.quit()


if __name__ == "__main__":
    unittest.main(verbosity=2)
