#!/usr/bin/env python3
"""The playlist archive through the real program: "View Archive" in the library window opens
it, a search keeps the archived playlists that match by name or by an entry, a click shows the
entries, and "Restore" from the context menu takes the playlist out of the archive."""

import os
import sqlite3
import sys
import unittest
from contextlib import closing

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from drag import Accessibility, centre, click  # noqa: E402
from korvane_run import (LIBRARY_WINDOW_TITLE, PRACTICE_WINDOW_TITLE,  # noqa: E402
                         make_demo_library, start_korvane)
from xdesktop import VirtualDesktop, wait_until  # noqa: E402

ARCHIVE_TITLE = "Playlist Archive"
ARCHIVED = "Archived playlists"
ENTRIES = "Archived playlist items"


def open_archive(desktop, accessibility, korvane):
    """Goes from the practice window to the library window and opens the archive there."""
    desktop.find_window(PRACTICE_WINDOW_TITLE, korvane)
    button = accessibility.wait_for_widget(PRACTICE_WINDOW_TITLE, "Library")
    click(desktop, centre(button["rect"]))
    desktop.find_window(LIBRARY_WINDOW_TITLE, korvane)
    view_archive = accessibility.wait_for_widget(LIBRARY_WINDOW_TITLE, "View Archive")
    click(desktop, centre(view_archive["rect"]))
    return desktop.find_window(ARCHIVE_TITLE, korvane)


def search_archive(desktop, accessibility, text):
    field = accessibility.wait_for_widget(ARCHIVE_TITLE, "Search archived playlists")
    click(desktop, centre(field["rect"]))
    desktop.run("xdotool", "type", "--delay", "50", text)


def show_archived_playlist(desktop, accessibility, name):
    """Clicks the archived playlist `name` once listed and waits for its entries; returns its
    row."""
    listed = accessibility.wait_for_widget(
        ARCHIVE_TITLE, ARCHIVED,
        lambda found: any(row[0]["name"] == name for row in found["rows"]))
    row = next(row[0] for row in listed["rows"] if row[0]["name"] == name)
    click(desktop, centre(row["rect"]))
    accessibility.cell(ARCHIVE_TITLE, ENTRIES, 0)
    return row


class PlaylistArchive(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(VirtualDesktop())
        self.accessibility = Accessibility(self.desktop)
        self.library = make_demo_library(self.desktop)
        self.korvane = start_korvane(self.desktop, self.library,
                                     environment=self.accessibility.environment())

    def archived(self):
        with closing(sqlite3.connect(self.library)) as db:
            return sorted(name for (name,) in db.execute(
                "SELECT name FROM playlists WHERE archived = 1"))

    def shown_names(self, window, name):
        widget = self.accessibility.widget(window, name)
        return [row[0]["name"] for row in widget["rows"]] if widget else []

    def test_search_show_and_restore(self):
        self.assertIn("Blues Jam", self.archived())
        open_archive(self.desktop, self.accessibility, self.korvane)
        search_archive(self.desktop, self.accessibility, "blues")

        # The matching playlist's entries, numbered, once it is clicked.
        row = show_archived_playlist(self.desktop, self.accessibility, "Blues Jam")
        self.assertTrue(all(name.startswith(f"{number}. ") for number, name in
                            enumerate(self.shown_names(ARCHIVE_TITLE, ENTRIES), start=1)))

        # Restoring one playlist asks nothing.
        x, y = centre(row["rect"])
        self.desktop.run("xdotool", "mousemove", str(x), str(y), "click", "3")
        self.desktop.run("xdotool", "key", "--delay", "100", "Down", "Return")
        wait_until(lambda: "Blues Jam" not in self.archived(), "Blues Jam restored")
        # The window resets: the search is cleared and the other two are listed.
        wait_until(lambda: sorted(self.shown_names(ARCHIVE_TITLE, ARCHIVED))
                   == ["Old Routine", "Spring Recital"],
                   "the restored playlist gone from the archive's list")


if __name__ == "__main__":
    unittest.main()
