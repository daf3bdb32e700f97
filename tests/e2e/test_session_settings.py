#!/usr/bin/env python3
"""The practice window and the compact timer show one session: a Duration chosen before Resume
Practice reaches the timer, a duration typed in the timer reaches the practice window and the
library, a tempo set in the practice window while the count runs reaches the timer, an F2 edit
of a BPM cell is stored and keeps its row selected, and the compact timer shows its whole time
at 1x and at twice the scale.

The playlist "Sight Reading" with MuPDF as the PDF viewer (test_practice_session.SightReading).
Screenshots of the compact timer go to KORVANE_E2E_ARTEFACTS (default: ./practice_session; CTest:
the build folder's practice_session)."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from drag import centre, click  # noqa: E402
from korvane_run import PRACTICE_WINDOW_TITLE, timer_title  # noqa: E402
from practice_fixture import PDF_ENTRIES, stored_entry  # noqa: E402
from test_practice_session import SightReading  # noqa: E402
from xdesktop import wait_until  # noqa: E402

# The compact time's type, from the program's style sheet.
TIME_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
TIME_FONT_PIXELS = 20


def text_width(text, pixels):
    """How wide `text` is set in the compact time's type at `pixels` pixels: the advance of its
    characters (the time's type is monospaced), without the margins a rendering adds."""
    def rendered(sample):
        return int(subprocess.run(
            ["convert", "-font", TIME_FONT, "-density", "72", "-pointsize", str(pixels),
             f"label:{sample}", "-format", "%w", "info:"],
            capture_output=True, text=True, check=True).stdout)

    advance = (rendered("0" * 20) - rendered("0" * 10)) / 10
    return advance * len(text)


class SessionSettings(SightReading):
    def test_resume_practice_takes_the_duration_chosen_meanwhile(self):
        self.start()
        entry = PDF_ENTRIES[0]
        timer = timer_title(entry.name)
        self.start_practice(entry)
        self.shows(timer, "Time", f"{entry.minutes:02d}:00")
        self.return_to_playlist(entry)

        self.type_into(PRACTICE_WINDOW_TITLE, "Duration:", "7")
        self.shows(PRACTICE_WINDOW_TITLE, "Duration:", "7")
        self.start_practice(entry, "Resume Practice")
        self.shows(timer, "Time", "07:00")
        self.quit()

    def test_duration_typed_in_the_timer_reaches_the_practice_window(self):
        self.start()
        entry = PDF_ENTRIES[0]
        timer = timer_title(entry.name)
        self.start_practice(entry)
        self.click_widget(timer, "Time")
        editor = self.desktop.find_window("Edit Duration", self.korvane)
        self.desktop.run("xdotool", "windowactivate", "--sync", str(editor))
        self.desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+a")
        self.desktop.run("xdotool", "type", "7")
        self.desktop.run("xdotool", "key", "Return")
        self.shows(timer, "Time", "07:00")

        self.return_to_playlist(entry)
        self.shows(PRACTICE_WINDOW_TITLE, "Duration:", "7")
        wait_until(lambda: stored_entry(self.library, entry)[0] == 7,
                   "7 minutes stored for the entry")
        self.quit()

    def test_tempo_set_in_the_practice_window_reaches_the_running_timer(self):
        self.start()
        entry = PDF_ENTRIES[0]
        timer = timer_title(entry.name)
        self.start_practice(entry)
        self.shows(timer, "Tempo", lambda text: text.endswith(str(entry.bpm)))
        self.click_widget(timer, "Start Countdown")
        self.shows(timer, "Time", lambda text: text < f"{entry.minutes:02d}:00")

        # The user brings the minimised practice window back, as from a task bar.
        self.desktop.run("xdotool", "windowactivate", "--sync", str(self.practice))
        self.type_into(PRACTICE_WINDOW_TITLE, "BPM:", "132")
        self.shows(timer, "Tempo", lambda text: text.endswith("132"))
        self.quit()

    def test_f2_on_a_bpm_cell_stores_the_tempo_and_keeps_the_row(self):
        self.start()
        entry = PDF_ENTRIES[1]
        self.select_row(1)
        table = self.widget(PRACTICE_WINDOW_TITLE, "Playlist Items")
        click(self.desktop, centre(table["rows"][1][2]["rect"]))
        self.desktop.run("xdotool", "key", "F2")
        self.desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+a")
        self.desktop.run("xdotool", "type", "88")
        self.desktop.run("xdotool", "key", "Return")

        wait_until(lambda: stored_entry(self.library, entry)[1] == 88, "88 BPM stored")
        self.assertEqual(stored_entry(self.library, PDF_ENTRIES[0])[1], PDF_ENTRIES[0].bpm)
        table = self.widget(PRACTICE_WINDOW_TITLE, "Playlist Items",
                            lambda found: found["rows"][1][2]["name"] == "88",
                            "the cell to show 88")
        self.assertEqual([row[0]["selected"] for row in table["rows"]], [False, True])
        self.shows(PRACTICE_WINDOW_TITLE, "BPM:", "88")
        self.shows(PRACTICE_WINDOW_TITLE, "Duration:", str(entry.minutes))
        self.quit()


class CompactTimeShownWhole(SightReading):
    def shown_whole(self, scale):
        """The compact timer of a 10-minute entry, its screenshot kept: its time label is as
        wide as "10:00" needs and the time reads whole."""
        self.start(environment={"QT_SCALE_FACTOR": str(scale)})
        entry = PDF_ENTRIES[0]
        timer = timer_title(entry.name)
        window = self.start_practice(entry)
        artefacts = os.environ.get("KORVANE_E2E_ARTEFACTS", os.path.abspath("practice_session"))
        os.makedirs(artefacts, exist_ok=True)
        self.desktop.screenshot(window, os.path.join(artefacts, f"compact-timer-{scale}x.png"))

        label = self.widget(timer, "Time")["rect"]
        needed = text_width("10:00", TIME_FONT_PIXELS * scale)
        self.assertGreaterEqual(label.width, needed,
                                f"the time label is {label.width} px wide; 10:00 needs "
                                f"{needed:.0f} px at {scale}x")
        self.shows(timer, "Time", "10:00")
        self.quit()

    def test_at_normal_scale(self):
        self.shown_whole(1)

    def test_at_double_scale(self):
        self.shown_whole(2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
