#!/usr/bin/env python3
"""Drag and drop in the library window with the real pointer: a playlist dragged above another,
library rows dragged into the loaded playlist and into the shown collection, a playlist entry
dragged onto another, and files and a web link dragged in from a file manager
(korvane_drag_source), whose questions (import, "Add as Collection?", the collection's name, the
link's name) come up only after the file manager has its answer: a copy, so files stay where
they were. Deleting a row through the table's context menu goes through the delete dialog.
Screenshots of each dialog are kept in KORVANE_E2E_ARTEFACTS/<test> (default ./library_drags)."""

import os
import sqlite3
from contextlib import closing
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from drag import Accessibility, centre, click, drag  # noqa: E402
from korvane_run import (LIBRARY_WINDOW_TITLE, PRACTICE_WINDOW_TITLE,  # noqa: E402
                         executable, make_demo_library, open_playlist_at_start, start_korvane)
from xdesktop import HarnessError, VirtualDesktop, wait_until  # noqa: E402

PLAYLIST = "Repertoire"
PLAYLIST_ITEMS = "Playlist items"
COLLECTION_ITEMS = "Collection items"
LIBRARY_ITEMS = "Library items"
NAME_COLUMN = 1
IMPORT_DIALOG_TITLE = "Add Files to Library"
# What the file manager prints when a drag ends.
ACTIONS = ("copy", "move", "ignore")


class LibraryDrags(unittest.TestCase):
    def setUp(self):
        # Screenshots of the dialogs a drop or a command brings up.
        self.artefacts = os.path.join(
            os.environ.get("KORVANE_E2E_ARTEFACTS", os.path.abspath("library_drags")),
            self._testMethodName)
        os.makedirs(self.artefacts, exist_ok=True)
        self.desktop = self.enterContext(VirtualDesktop())
        self.accessibility = Accessibility(self.desktop)
        self.library = make_demo_library(self.desktop)
        open_playlist_at_start(self.desktop, self.library, PLAYLIST)
        self.korvane = start_korvane(self.desktop, self.library,
                                     environment=self.accessibility.environment())
        self.desktop.find_window(PRACTICE_WINDOW_TITLE, self.korvane)
        button = self.accessibility.wait_for_widget(PRACTICE_WINDOW_TITLE, "Library")
        click(self.desktop, centre(button["rect"]))
        self.window = self.desktop.find_window(LIBRARY_WINDOW_TITLE, self.korvane)
        # Top left, so that a file manager's window fits beside it.
        self.desktop.move(self.window, 0, 0)
        # The loaded playlist's entries show once the window has loaded it.
        self.accessibility.cell(LIBRARY_WINDOW_TITLE, PLAYLIST_ITEMS, 0)

    # The library as stored

    def query(self, sql, *parameters):
        with closing(sqlite3.connect(self.library)) as db:
            return db.execute(sql, parameters).fetchall()

    def playlist_entries(self):
        return self.query(
            "SELECT e.item_type, COALESCE(a.name, c.name) FROM playlist_items e"
            " JOIN playlists p ON p.id = e.playlist_id"
            " LEFT JOIN assets a ON e.item_type = 'asset' AND a.id = e.item_id"
            " LEFT JOIN collections c ON e.item_type = 'collection' AND c.id = e.item_id"
            " WHERE p.name = ? ORDER BY e.position", PLAYLIST)

    def collection_members(self, collection):
        return [name for (name,) in self.query(
            "SELECT a.name FROM collection_items m JOIN collections c ON c.id = m.collection_id"
            " JOIN assets a ON a.id = m.asset_id WHERE c.name = ? ORDER BY m.position",
            collection)]

    def wait_for_stored(self, read, expected, what):
        """Waits until read() gives `expected`; fails with what it gave last otherwise."""
        try:
            wait_until(lambda: read() == expected, what)
        except HarnessError:
            self.assertEqual(read(), expected, what)

    # The window as shown

    def library_row(self, name):
        """Where the library table shows the row named `name` (its Name cell)."""
        table = self.accessibility.wait_for_widget(LIBRARY_WINDOW_TITLE, LIBRARY_ITEMS)
        for row in table["rows"]:
            if row[NAME_COLUMN]["name"] == name:
                return row[NAME_COLUMN]["rect"]
        self.fail(f"no row {name!r} in the library table: "
                  + repr([row[NAME_COLUMN]["name"] for row in table["rows"]]))

    def widget(self, name):
        return self.accessibility.wait_for_widget(LIBRARY_WINDOW_TITLE, name)

    def test_library_rows_dragged_onto_the_playlist_are_appended(self):
        before = self.playlist_entries()
        click(self.desktop, centre(self.library_row("Technique (2 files)")))
        click(self.desktop, centre(self.library_row("Major Scales")), modifier="ctrl")
        # Pressing inside the selection keeps both rows for the drag; they are dropped on the
        # first entry, and are appended all the same, files before collections.
        entries = self.widget(PLAYLIST_ITEMS)
        drag(self.desktop, centre(self.library_row("Technique (2 files)")),
             centre(entries["rows"][0][0]["rect"]))
        expected = before + [("asset", "Major Scales"), ("collection", "Technique")]
        self.wait_for_stored(self.playlist_entries, expected, "the dropped rows at the end")
        self.accessibility.wait_for_widget(
            LIBRARY_WINDOW_TITLE, PLAYLIST_ITEMS, lambda shown: len(shown["rows"]) == len(expected),
            "the playlist items to show the new entries")

    def test_a_file_dragged_onto_the_shown_collection_becomes_a_member(self):
        self.assertEqual(self.collection_members("Technique"), ["Major Scales", "Rhythm Exercises"])
        click(self.desktop, centre(self.library_row("Technique (2 files)")))
        tab = self.widget("Collection Items")
        click(self.desktop, centre(tab["rect"]))
        members = self.accessibility.cell(LIBRARY_WINDOW_TITLE, COLLECTION_ITEMS, 1)
        drag(self.desktop, centre(self.library_row("Blues Riff")), centre(members["rect"]))
        expected = ["Major Scales", "Rhythm Exercises", "Blues Riff"]
        self.wait_for_stored(lambda: self.collection_members("Technique"), expected,
                             "the dropped file as the last member")
        self.accessibility.wait_for_widget(
            LIBRARY_WINDOW_TITLE, LIBRARY_ITEMS,
            lambda table: any(row[NAME_COLUMN]["name"] == "Technique (3 files)"
                              for row in table["rows"]),
            "the library table to count the new member")

    def test_a_playlist_entry_dragged_onto_the_third_takes_its_place(self):
        self.assertEqual([name for _, name in self.playlist_entries()],
                         ["Blues Riff", "Backing Track in A", "Rhythm Exercises"])
        entries = self.widget(PLAYLIST_ITEMS)
        first, third = entries["rows"][0][0], entries["rows"][2][0]

        def third_row_marked():
            shown = self.accessibility.widget(LIBRARY_WINDOW_TITLE, PLAYLIST_ITEMS)
            return shown and shown["rows"][2][0]["selected"]

        # The list marks the row under the pointer while an entry of its own is dragged.
        drag(self.desktop, centre(first["rect"]), centre(third["rect"]), third_row_marked)
        expected = ["Backing Track in A", "Rhythm Exercises", "Blues Riff"]
        self.wait_for_stored(lambda: [name for _, name in self.playlist_entries()], expected,
                             "the first entry moved to the third place")
        self.assertEqual(self.query("SELECT e.position FROM playlist_items e JOIN playlists p"
                                    " ON p.id = e.playlist_id WHERE p.name = ?"
                                    " ORDER BY e.position", PLAYLIST), [(0,), (1,), (2,)])

    def test_a_playlist_dragged_above_another_takes_its_place(self):
        def order():
            return [name for (name,) in self.query(
                "SELECT name FROM playlists WHERE archived = 0"
                " ORDER BY sort_order IS NULL, sort_order, created_at DESC, id DESC")]

        self.assertEqual(order(), ["Repertoire", "Warm-up"])
        first = self.accessibility.cell(LIBRARY_WINDOW_TITLE, "Playlists", 0)["rect"]
        second = self.accessibility.cell(LIBRARY_WINDOW_TITLE, "Playlists", 1)["rect"]
        # The upper edge of the first row: the drop indicator goes above it.
        drag(self.desktop, centre(second), (first.x + first.width // 2, first.y + 2))
        self.wait_for_stored(order, ["Warm-up", "Repertoire"], "the dragged playlist first")

    def drop_from_outside(self, *items):
        """Drags `items` (files or web addresses) from the stand-in file manager onto the library
        table and returns the actions it was told: the program answers once its drop handler has
        returned, before any question about the drop is shown."""
        source = self.desktop.start([executable("KORVANE_DRAG_SOURCE"), *items], "drag-source")
        source_window = self.desktop.find_window("Drag Source", source)
        library_frame = self.desktop.outer_geometry(self.window)
        self.desktop.move(source_window, library_frame.x + library_frame.width + 20,
                          library_frame.y + 40)
        table = self.widget(LIBRARY_ITEMS)

        def answers():
            return [line for line in source.output().splitlines() if line in ACTIONS]

        def target_accepts():
            offers = [line for line in source.output().splitlines() if line.startswith("accepts ")]
            return offers and offers[-1] != "accepts ignore"

        drag(self.desktop, centre(self.desktop.geometry(source_window)), centre(table["rect"]),
             target_accepts)
        # A dialog that held up the drop would keep the file manager waiting here.
        return wait_until(answers, "the file manager to learn the drop's outcome "
                          "(the program sends it once its drop handler returns)")

    def dialog(self, title):
        """The program's window titled `title`, activated, after a screenshot of it is kept."""
        window = self.desktop.find_window(title, self.korvane)
        self.desktop.screenshot(window, os.path.join(
            self.artefacts, title.lower().replace(" ", "-").strip("?") + ".png"))
        self.desktop.run("xdotool", "windowactivate", "--sync", str(window))
        return window

    def downloaded(self, *names):
        downloads = self.desktop.path("downloads")
        os.makedirs(downloads, exist_ok=True)
        paths = []
        for name in names:
            paths.append(os.path.join(downloads, name))
            with open(paths[-1], "w") as file:
                file.write("%PDF-1.4\n")
        return paths

    def test_a_file_from_a_file_manager_is_copied_into_the_library(self):
        (song,) = self.downloaded("Autumn Leaves.pdf")
        self.assertEqual(self.drop_from_outside(song), ["copy"])
        self.dialog(IMPORT_DIALOG_TITLE)
        self.desktop.run("xdotool", "key", "Return")
        wait_until(lambda: self.query("SELECT path FROM assets WHERE path = ?", song),
                   "the dropped file to be in the library")
        self.assertTrue(os.path.exists(song), "the file stays where the file manager had it")

    def test_two_dropped_files_become_a_named_collection(self):
        files = self.downloaded("Etude 1.pdf", "Etude 2.pdf")
        self.assertEqual(self.drop_from_outside(*files), ["copy"])
        self.dialog("Add as Collection?")
        self.desktop.run("xdotool", "key", "Return")  # Yes
        self.dialog("Create Collection")
        self.desktop.run("xdotool", "type", "--delay", "30", "Etudes")
        self.desktop.run("xdotool", "key", "Return")
        self.dialog("Tag Collection: Etudes")
        self.desktop.run("xdotool", "key", "Return")  # Save Collection
        self.wait_for_stored(lambda: self.collection_members("Etudes"), ["Etude 1", "Etude 2"],
                             "the collection of both files, in drop order")
        self.assertTrue(all(os.path.exists(path) for path in files))

    def test_a_dropped_web_link_is_named_and_added(self):
        link = "https://example.org/lessons/shuffle"
        self.assertEqual(self.drop_from_outside(link), ["copy"])
        self.dialog("Add URL to Library")
        self.desktop.run("xdotool", "key", "Return")  # the suggested name
        self.wait_for_stored(lambda: self.query("SELECT kind FROM assets WHERE path = ?", link),
                             [("url",)], "the dropped link in the library")

    def test_a_row_deleted_through_its_context_menu(self):
        self.assertTrue(self.query("SELECT id FROM assets WHERE name = 'Major Scales'"))
        x, y = centre(self.library_row("Major Scales"))
        click(self.desktop, (x, y))
        self.desktop.run("xdotool", "mousemove", str(x), str(y), "click", "3")
        # With one row selected, deleting is the menu's last entry.
        self.desktop.run("xdotool", "key", "--delay", "100", "Up", "Return")
        self.dialog("Delete from Library")
        self.desktop.run("xdotool", "key", "Return")  # Delete Selected
        self.wait_for_stored(lambda: self.query("SELECT id FROM assets WHERE name = ?",
                                                "Major Scales"), [], "the row deleted")

if __name__ == "__main__":
    unittest.main(verbosity=2)
