#!/usr/bin/env python3
"""The practice window on a real desktop: its size and place when it first appears, and the
place and size the user gives it coming back after the window is closed and Korvane started
again."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import PRACTICE_WINDOW_TITLE, make_demo_library, start_korvane  # noqa: E402
from xdesktop import VirtualDesktop, wait_until  # noqa: E402

DEFAULT_SIZE = (1000, 700)
# What a window manager may shift a restored window by while it fits its frame around it.
TOLERANCE = 3


class PracticeWindowGeometry(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(VirtualDesktop())
        self.library = make_demo_library(self.desktop)

    def show(self, name):
        """Starts Korvane on the demo library; returns it and its practice window."""
        korvane = start_korvane(self.desktop, self.library, name)
        return korvane, self.desktop.find_window(PRACTICE_WINDOW_TITLE, korvane)

    def close(self, korvane, window):
        self.desktop.close(window)
        self.assertEqual(korvane.finish(), 0, "closing the practice window ends Korvane:\n"
                         + korvane.output())

    def assert_on_screen(self, window):
        framed = self.desktop.outer_geometry(window)
        self.assertTrue(self.desktop.screen.contains(framed),
                        f"{framed} is not on the screen {self.desktop.screen}")

    def test_first_shown_on_screen_at_the_default_size(self):
        korvane, window = self.show("korvane")
        shown = self.desktop.geometry(window)
        framed = self.desktop.outer_geometry(window)
        self.assertIn(DEFAULT_SIZE, {(shown.width, shown.height), (framed.width, framed.height)},
                      f"first shown at {shown}, framed {framed}")
        self.assert_on_screen(window)
        self.close(korvane, window)

    def test_geometry_left_at_close_comes_back(self):
        korvane, window = self.show("korvane")
        # Larger than the default, so that no minimum size stands in the way.
        self.desktop.move(window, 120, 90)
        self.desktop.resize(window, 1180, 780)
        left_at = self.desktop.geometry(window)
        self.close(korvane, window)
        with open(self.desktop.path(".config", "KorvaneApp", "PracticeWindow.conf")) as settings:
            self.assertIn("window_geometry=", settings.read())

        korvane, window = self.show("korvane-again")
        restored = self.desktop.geometry(window)
        for field in ("x", "y", "width", "height"):
            self.assertLessEqual(abs(getattr(restored, field) - getattr(left_at, field)),
                                 TOLERANCE, f"restored at {restored} instead of {left_at}")
        self.close(korvane, window)

    def test_window_left_off_screen_comes_back_centred(self):
        korvane, window = self.show("korvane")
        first = self.desktop.geometry(window)
        # As when the monitor it was on is gone: the top-left corner is off the screen.
        self.desktop.run("xdotool", "windowmove", str(window), "-1200", "100")
        wait_until(lambda: self.desktop.geometry(window).x < 0, "the window to leave the screen")
        self.close(korvane, window)

        korvane, window = self.show("korvane-again")
        restored = self.desktop.geometry(window)
        framed = self.desktop.outer_geometry(window)
        self.assert_on_screen(window)
        self.assertEqual((restored.width, restored.height), (first.width, first.height))
        # Centred at the default size: a window that its minimum size makes larger than that
        # keeps the default's corner, so its centre is off by half the difference.
        screen = self.desktop.screen
        allowed = (abs(first.width - DEFAULT_SIZE[0]) / 2 + TOLERANCE,
                   abs(first.height - DEFAULT_SIZE[1]) / 2 + TOLERANCE)
        off_centre = [(abs(2 * rect.x + rect.width - screen.width) / 2,
                       abs(2 * rect.y + rect.height - screen.height) / 2)
                      for rect in (restored, framed)]
        self.assertTrue(any(dx <= allowed[0] and dy <= allowed[1] for dx, dy in off_centre),
                        f"{restored} (framed {framed}) is not centred on {screen}")
        self.close(korvane, window)


if __name__ == "__main__":
    unittest.main(verbosity=2)
