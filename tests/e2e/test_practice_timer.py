#!/usr/bin/env python3
"""The compact timer on a real desktop: "Start Practice" brings it up above other windows, it
stays in view when the practice window is minimised and when another window is raised, and a
drag with the mouse stores where it was left for the entry's collection."""

import itertools
import json
import os
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import (PRACTICE_WINDOW_TITLE, make_demo_library, open_playlist_at_start,  # noqa: E402
                         start_korvane, start_practice)
from practice_fixture import install_demo_viewer  # noqa: E402
from xdesktop import VirtualDesktop, wait_until  # noqa: E402

# The first entry of "Warm-up" in the demo library: a collection.
ENTRY_NAME = "Technique"


class CompactTimer(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(VirtualDesktop())
        # Start Practice opens the entry's files: the desktop needs applications for them.
        install_demo_viewer(self.desktop)
        self.library = make_demo_library(self.desktop)
        open_playlist_at_start(self.desktop, self.library, "Warm-up")
        self.korvane = start_korvane(self.desktop, self.library)
        self.practice = self.desktop.find_window(PRACTICE_WINDOW_TITLE, self.korvane)
        self.timer = start_practice(self.desktop, self.korvane, self.practice, ENTRY_NAME)

    def state(self, window):
        return self.desktop.run("xprop", "-id", str(window), "_NET_WM_STATE")

    def viewable(self, window):
        return "Map State: IsViewable" in self.desktop.run("xwininfo", "-id", str(window))

    def stacking(self):
        """Client windows from bottom to top."""
        value = self.desktop.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        return [int(part, 16) for part in value.split("#", 1)[1].replace(",", " ").split()]

    def position(self):
        geometry = self.desktop.geometry(self.timer)
        return geometry.x, geometry.y

    def pointer(self):
        location = dict(line.split("=") for line in self.desktop.run(
            "xdotool", "getmouselocation", "--shell").split())
        return int(location["X"]), int(location["Y"])

    def timer_record(self):
        with sqlite3.connect(self.library) as db:
            found = db.execute(
                "SELECT snapshot_data FROM window_snapshots WHERE ref_type = 'collection' AND "
                "ref_id = (SELECT id FROM collections WHERE name = ?) AND "
                "snapshot_name = 'compact_timer'", (ENTRY_NAME,)).fetchone()
        return json.loads(found[0]) if found else None

    def quit(self):
        self.desktop.close(self.practice)
        self.assertEqual(self.korvane.finish(), 0, self.korvane.output())

    def test_stays_above_and_in_view(self):
        self.assertIn("_NET_WM_STATE_ABOVE", self.state(self.timer))
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in self.state(self.practice),
                   "the practice window to be minimised")
        self.assertTrue(self.viewable(self.timer), "the timer went with the practice window")
        # Window managers that minimise a transient with its owner would hide it otherwise.
        self.assertNotIn("WM_TRANSIENT_FOR(WINDOW)",
                         self.desktop.run("xprop", "-id", str(self.timer), "WM_TRANSIENT_FOR"))

        other = self.desktop.start(["xlogo", "-geometry", "600x400+0+0"], "xlogo")
        logo = self.desktop.find_window("xlogo", other)
        self.desktop.run("xdotool", "windowactivate", "--sync", str(logo))
        wait_until(lambda: logo in self.stacking(), "the raised window in the stacking order")
        order = self.stacking()
        self.assertGreater(order.index(self.timer), order.index(logo),
                           f"the timer {self.timer} is below {logo}: {order}")
        self.assertTrue(self.viewable(self.timer))
        self.quit()

    def test_drag_stores_the_compact_position_only(self):
        before = self.timer_record()
        self.assertIsNotNone(before, "the switch to compact stores the first form's position")
        start = self.desktop.geometry(self.timer)
        # The container's left margin: no control there, so the press starts a move.
        self.desktop.run("xdotool", "mousemove", "--window", str(self.timer), "3",
                         str(start.height // 2), "mousedown", "1")

        # The window manager takes over once the program asks it to: until the window follows,
        # the pointer only jiggles in place.
        jiggle = itertools.cycle(("1", "-1"))

        def follows():
            self.desktop.run("xdotool", "mousemove_relative", "--", next(jiggle), "0")
            return self.position() != (start.x, start.y)

        wait_until(follows, "the window manager to move the timer")
        pointer = self.pointer()
        offset = (self.position()[0] - pointer[0], self.position()[1] - pointer[1])
        for step in range(1, 11):
            self.desktop.run("xdotool", "mousemove", str(pointer[0] + 20 * step),
                             str(pointer[1] + 15 * step))
        # A hand comes to rest before it lets go: the window has followed the pointer.
        target = (pointer[0] + 200 + offset[0], pointer[1] + 150 + offset[1])
        wait_until(lambda: self.position() == target,
                   f"the timer to follow the pointer to {target}")
        self.desktop.run("xdotool", "mouseup", "1")
        moved = self.desktop.geometry(self.timer)

        def stored():
            record = self.timer_record()
            return (record["compact_x"], record["compact_y"]) == (moved.x, moved.y)

        wait_until(stored, f"the position {moved.x},{moved.y} in the item's record")
        self.quit()
        after = self.timer_record()
        self.assertEqual((after["compact_x"], after["compact_y"]), (moved.x, moved.y))
        self.assertEqual((after["expanded_x"], after["expanded_y"]),
                         (before["expanded_x"], before["expanded_y"]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
