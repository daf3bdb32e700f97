#!/usr/bin/env python3
"""The library window's rows on a real desktop: a file added through the real "Add Files" dialog
(the Qt file dialog, then the import review) is stored and shown, and double-clicking a file's
row opens it in the application that the desktop's XDG defaults name for its type."""

import os
import sqlite3
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import (LIBRARY_WINDOW_TITLE, PRACTICE_WINDOW_TITLE,  # noqa: E402
                         start_korvane, welcome_step_pixels)
from practice_fixture import (DRILL_VIEWER, ENTRIES, MAP_LOG_VARIABLE,  # noqa: E402
                              document_path, install_document_apps, make_practice_library,
                              mapped_windows, window_pid)
from screenshot import click_library_button  # noqa: E402
from xdesktop import WAIT_SECONDS, VirtualDesktop, wait_until  # noqa: E402

# The background of a selected row of the library table.
SELECTED_ROW = "#dbeafe"


def stored_assets(library):
    done = subprocess.run(["sqlite3", library, "SELECT name, path, kind FROM assets"],
                          capture_output=True, text=True, timeout=WAIT_SECONDS)
    return done.stdout.splitlines()


def selected_row_at(desktop, window, x):
    """The middle of the selected row that the column of pixels at `x` crosses, in the window's
    own coordinates, or None."""
    shot = desktop.path("selection.png")
    desktop.run("import", "-window", str(window), shot)
    # One line per pixel: "0,<y>: (<r>,<g>,<b>)  #RRGGBB  ...".
    pixels = desktop.run("convert", shot, "-crop", f"1x100000+{x}+0", "+repage", "txt:-")
    rows = [int(line.split(",", 2)[1].split(":")[0]) for line in pixels.splitlines()
            if SELECTED_ROW in line.lower()]
    return (x, (rows[0] + rows[-1]) // 2) if rows else None


class LibraryRows(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(VirtualDesktop())

    def activate(self, window):
        self.desktop.run("xdotool", "windowactivate", "--sync", str(window))

    def test_files_added_through_the_file_dialog_are_stored_and_shown(self):
        install_document_apps(self.desktop)
        library = self.desktop.path("library", "empty.sqlite3")
        os.makedirs(os.path.dirname(library))
        document = self.desktop.path("scores", "Scale Etude.etude")
        os.makedirs(os.path.dirname(document))
        with open(document, "w") as content:
            content.write("scales\n")
        korvane = start_korvane(self.desktop, library)
        window = self.desktop.find_window(LIBRARY_WINDOW_TITLE, korvane)
        welcome_shot = self.desktop.path("welcome.png")
        self.desktop.screenshot(window, welcome_shot)
        welcome = welcome_step_pixels(self.desktop, welcome_shot)

        self.activate(window)
        self.desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+o")
        chooser = self.desktop.find_window("Add Files", korvane)
        self.activate(chooser)
        # The file name field has the focus; a whole path names the file.
        self.desktop.run("xdotool", "type", "--delay", "20", document)
        self.desktop.run("xdotool", "key", "Return")
        review = self.desktop.find_window("Add Files to Library", korvane)
        self.activate(review)
        self.desktop.run("xdotool", "key", "Return")

        wait_until(lambda: stored_assets(library)
                   == [f"Scale Etude|{document}|application/x-korvane-etude"],
                   "the file to be stored under its name, with its type")
        table_shot = self.desktop.path("table.png")

        def table_shown():
            self.desktop.screenshot(window, table_shot)
            return welcome_step_pixels(self.desktop, table_shot) < welcome / 4

        wait_until(table_shown, "the table to replace the welcome panel")
        self.desktop.close(window)
        self.assertEqual(korvane.finish(), 0, korvane.output())

    def test_double_clicking_a_file_row_opens_it_in_its_application(self):
        install_document_apps(self.desktop)
        library = make_practice_library(self.desktop)
        # The newest asset is the table's first row until the user sorts.
        newest = ENTRIES[-1]
        self.assertEqual(newest.app, DRILL_VIEWER)
        with sqlite3.connect(library) as db:
            self.assertEqual(db.execute("SELECT name FROM assets ORDER BY id DESC").fetchone(),
                             (newest.name,))
        map_log = self.desktop.path("mapped.log")
        environment = dict(self.desktop.environment(), **{MAP_LOG_VARIABLE: map_log})
        korvane = start_korvane(self.desktop, library, environment=environment)
        practice = self.desktop.find_window(PRACTICE_WINDOW_TITLE, korvane)
        click_library_button(self.desktop, practice)
        window = self.desktop.find_window(LIBRARY_WINDOW_TITLE, korvane)
        self.activate(window)

        # A click into the table (between the playlists and the right pane) gives it the focus;
        # Home selects the first row.
        geometry = self.desktop.geometry(window)
        column = geometry.width * 2 // 5
        self.desktop.run("xdotool", "mousemove", "--window", str(window), str(column),
                         str(geometry.height * 9 // 10), "click", "1")
        self.desktop.run("xdotool", "key", "Home")
        x, y = wait_until(lambda: selected_row_at(self.desktop, window, column),
                          "the first row to be selected")
        self.desktop.run("xdotool", "mousemove", "--window", str(window), str(x), str(y),
                         "click", "--repeat", "2", "--delay", "80", "1")

        viewer = self.desktop.find_window(newest.document, korvane)
        self.assertEqual([title for _, _, title in mapped_windows(map_log)], [newest.document])
        with open(f"/proc/{window_pid(self.desktop, viewer)}/cmdline", "rb") as cmdline:
            arguments = cmdline.read().decode().split("\0")
        self.assertEqual(os.path.basename(arguments[0]), DRILL_VIEWER.program)
        self.assertIn(document_path(self.desktop, newest), arguments,
                      "the application was given the file's path")
        self.desktop.close(window)


if __name__ == "__main__":
    unittest.main(verbosity=2)
