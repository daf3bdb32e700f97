#!/usr/bin/env python3
"""The practice window on a real desktop: its size and place when it first appears, and the
place and size the user gives it coming back after the window is closed and Korvane started
again."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import PRACTICE_WINDOW_TITLE, make_demo_library, start_korvane  # noqa: E402
from xdesktop import VirtualDesktop  # noqa: E402

DEFAULT_SIZE = (1000, 700)
# What a window manager may shift a restored window by while it fits its frame around it.
TOLERANCE = 3


class PracticeWindowGeometry(unittest.TestCase):
    def assert_near(self, actual, expected, what):
        for field in ("x", "y", "width", "height"):
            self.assertLessEqual(abs(getattr(actual, field) - getattr(expected, field)), TOLERANCE,
                                 f"{what}: {actual} instead of {expected}")

    def test_default_size_first_then_the_geometry_left_at_close(self):
        with VirtualDesktop() as desktop:
            library = make_demo_library(desktop)
            first = start_korvane(desktop, library)
            window = desktop.find_window(PRACTICE_WINDOW_TITLE, first)
            shown = desktop.geometry(window)
            framed = desktop.outer_geometry(window)
            # The default size, grown only where the window's contents need more.
            minimum = desktop.minimum_size(window)
            expected = tuple(max(default, least) for default, least in zip(DEFAULT_SIZE, minimum))
            self.assertIn(expected, {(shown.width, shown.height), (framed.width, framed.height)},
                          f"first shown at {shown}, framed {framed}, minimum size {minimum}")
            self.assertTrue(desktop.screen.contains(framed),
                            f"{framed} is not on the screen {desktop.screen}")

            # Larger than the default, so that no minimum size stands in the way.
            desktop.move(window, 120, 90)
            desktop.resize(window, 1180, 780)
            left_at = desktop.geometry(window)
            desktop.close(window)
            self.assertEqual(first.finish(), 0, "closing the practice window ends Korvane:\n"
                             + first.output())
            with open(desktop.path(".config", "KorvaneApp", "PracticeWindow.conf")) as settings:
                self.assertIn("window_geometry=", settings.read())

            second = start_korvane(desktop, library, "korvane-again")
            window = desktop.find_window(PRACTICE_WINDOW_TITLE, second)
            self.assert_near(desktop.geometry(window), left_at, "restored")
            desktop.close(window)
            self.assertEqual(second.finish(), 0, second.output())


if __name__ == "__main__":
    unittest.main(verbosity=2)
