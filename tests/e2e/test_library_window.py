#!/usr/bin/env python3
"""The library window on a real desktop: Korvane on an empty library opens it with its welcome
panel (and not the practice window), and a web link added through its dialog (then saved in the
item edit dialog) replaces the panel with the library table."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import (LIBRARY_WINDOW_TITLE, PRACTICE_WINDOW_TITLE,  # noqa: E402
                         start_korvane, welcome_step_pixels)
from xdesktop import WAIT_SECONDS, VirtualDesktop, wait_until  # noqa: E402

LINK = "https://example.org/lessons/autumn-leaves"


class LibraryWindowOnEmptyLibrary(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(VirtualDesktop())
        self.library = self.desktop.path("library", "empty.sqlite3")
        os.makedirs(os.path.dirname(self.library))

    def visible_windows(self, title):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               env=self.desktop.environment(), capture_output=True, text=True,
                               timeout=WAIT_SECONDS)
        return found.stdout.split()

    def stored_links(self):
        done = subprocess.run(["sqlite3", self.library, "SELECT name, path, kind FROM assets"],
                              capture_output=True, text=True, timeout=WAIT_SECONDS)
        return done.stdout.splitlines()

    def test_welcome_panel_then_a_link_in_the_table(self):
        korvane = start_korvane(self.desktop, self.library)
        window = self.desktop.find_window(LIBRARY_WINDOW_TITLE, korvane)
        self.assertEqual(self.visible_windows(PRACTICE_WINDOW_TITLE), [],
                         "the practice window stays hidden on an empty library")
        shot = self.desktop.path("welcome.png")
        self.desktop.screenshot(window, shot)
        welcome = welcome_step_pixels(self.desktop, shot)
        # Three numbered steps and two buttons in the panel's blue.
        self.assertGreater(welcome, 2000, "the welcome panel is not shown")

        self.desktop.run("xdotool", "windowactivate", "--sync", str(window))
        self.desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+l")
        dialog = self.desktop.find_window("Add URL to Library", korvane)
        self.desktop.run("xdotool", "windowactivate", "--sync", str(dialog))
        self.desktop.run("xdotool", "type", "--delay", "20", LINK)
        self.desktop.run("xdotool", "key", "Return")
        wait_until(lambda: self.stored_links() == [f"Autumn Leaves|{LINK}|url"],
                   "the link to be stored under its suggested name")
        wait_until(lambda: not self.visible_windows("Add URL to Library"), "the dialog to close")
        # The new link opens for editing; Return saves it.
        editor = self.desktop.find_window("Edit Items", korvane)
        self.desktop.run("xdotool", "windowactivate", "--sync", str(editor))
        self.desktop.run("xdotool", "key", "Return")
        wait_until(lambda: not self.visible_windows("Edit Items"), "the edit dialog to close")

        table = self.desktop.path("table.png")

        def panel_gone():
            self.desktop.screenshot(window, table)
            return welcome_step_pixels(self.desktop, table) < welcome / 4

        wait_until(panel_gone, "the table to replace the welcome panel")
        self.desktop.close(window)
        self.assertEqual(korvane.finish(), 0, "closing the library window ends Korvane:\n"
                         + korvane.output())


if __name__ == "__main__":
    unittest.main(verbosity=2)
