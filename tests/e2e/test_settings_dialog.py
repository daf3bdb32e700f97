#!/usr/bin/env python3
"""The settings dialog on a real desktop, driven from the keyboard: Ctrl+, opens it from the
practice window, a changed check box is stored in the preferences file of the test's own
settings location on OK, and its buttons open the default-applications editor and the tag
manager."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import PRACTICE_WINDOW_TITLE, make_demo_library, start_korvane  # noqa: E402
from xdesktop import VirtualDesktop, wait_until  # noqa: E402

SETTINGS_TITLE = "Settings"


class SettingsDialog(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(VirtualDesktop())
        self.preferences = self.desktop.path(".config", "KorvaneApp", "PracticeWindow.conf")

    def key(self, *keys):
        self.desktop.run("xdotool", "key", "--clearmodifiers", *keys)

    def open_settings(self, korvane, practice):
        self.desktop.run("xdotool", "windowactivate", "--sync", str(practice))
        self.key("ctrl+comma")
        dialog = self.desktop.find_window(SETTINGS_TITLE, korvane)
        self.desktop.run("xdotool", "windowactivate", "--sync", str(dialog))
        return dialog

    def stored(self, line):
        if not os.path.exists(self.preferences):
            return False
        with open(self.preferences) as preferences:
            return line in preferences.read().splitlines()

    def gone(self, title):
        return not self.desktop.query("xdotool", "search", "--onlyvisible", "--name",
                                      f"^{title}$")

    def test_a_changed_field_is_stored_and_the_editors_open(self):
        korvane = start_korvane(self.desktop, make_demo_library(self.desktop))
        practice = self.desktop.find_window(PRACTICE_WINDOW_TITLE, korvane)

        # The General tab's first field: "Minimize all windows when launching app", on by default.
        self.open_settings(korvane, practice)
        self.key("Tab", "space", "Return")
        wait_until(lambda: self.stored("minimize_on_launch=false"),
                   "the unchecked field in the preferences file")
        wait_until(lambda: self.gone(SETTINGS_TITLE), "the dialog to close")

        # From the field, Tab reaches "Manage Default Apps..." and then "Manage Tags...".
        self.open_settings(korvane, practice)
        self.key("Tab", "Tab", "Tab", "space")
        editor = self.desktop.find_window("Manage Default Apps", korvane)
        self.desktop.run("xdotool", "windowactivate", "--sync", str(editor))
        self.key("Escape")
        wait_until(lambda: self.gone("Manage Default Apps"), "the editor to close")
        self.key("Tab", "space")
        tags = self.desktop.find_window("Manage Tags", korvane)
        self.desktop.run("xdotool", "windowactivate", "--sync", str(tags))
        self.key("Escape")
        wait_until(lambda: self.gone("Manage Tags"), "the tag manager to close")
        self.key("Escape")
        wait_until(lambda: self.gone(SETTINGS_TITLE), "the dialog to close")
        self.assertTrue(self.stored("minimize_on_launch=false"), "Cancel keeps the stored value")

        self.desktop.close(practice)


if __name__ == "__main__":
    unittest.main(verbosity=2)
