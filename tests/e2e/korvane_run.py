"""Starting Korvane on a VirtualDesktop: the executables under test, a demo library, a run."""

import os
import re
import sqlite3
import subprocess

from xdesktop import HarnessError, WAIT_SECONDS, wait_until

PRACTICE_WINDOW_TITLE = "Korvane - Practice Session"
# Where the toolbar's "Start Practice" button is, in the practice window's own coordinates.
START_PRACTICE_BUTTON = (80, 36)
LIBRARY_WINDOW_TITLE = "Korvane - Library"
# The blue of the welcome panel's step numbers and buttons (and of the tool bar's navigation
# button, which the count leaves out by starting below the tool bar).
WELCOME_BLUE = "#3b82f6"
TOOLBAR_BOTTOM = 120


def executable(variable):
    """The program named by an environment variable (CTest sets them to the built targets)."""
    path = os.environ.get(variable)
    if not path or not os.access(path, os.X_OK):
        raise HarnessError(f"{variable} must name the built executable (got {path!r})")
    return path


def make_demo_library(desktop):
    """A fresh demo library in the desktop's home; returns its path."""
    library = desktop.path("library", "demo.sqlite3")
    os.makedirs(os.path.dirname(library))
    made = subprocess.run([executable("KORVANE_DEMO_LIBRARY"), library],
                          env=desktop.environment(), capture_output=True, text=True,
                          timeout=WAIT_SECONDS)
    if made.returncode != 0:
        raise HarnessError(f"the demo library was not made ({made.returncode}): {made.stderr}")
    return library


def start_korvane(desktop, library, name="korvane", environment=None):
    return desktop.start([executable("KORVANE_EXECUTABLE"), "--db-path", library], name,
                         environment=environment)


def open_playlist_at_start(desktop, library, playlist):
    """Makes Korvane load `playlist` of the library at its next start, with its first entry
    selected, as it does for the playlist last shown."""
    with sqlite3.connect(library) as db:
        (playlist_id,) = db.execute("SELECT id FROM playlists WHERE name = ?",
                                    (playlist,)).fetchone()
    os.makedirs(desktop.path(".config", "KorvaneApp"), exist_ok=True)
    with open(desktop.path(".config", "KorvaneApp", "PracticeWindow.conf"), "w") as settings:
        settings.write(f"[General]\nlast_playlist_id={playlist_id}\n")


def timer_title(name):
    return f"Practice Timer \u2014 {name}"


def _visible_windows(desktop, pattern):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                           env=desktop.environment(), capture_output=True, text=True)
    return [int(window) for window in found.stdout.split()]


def start_practice(desktop, korvane, practice_window, entry_name, press=None):
    """Presses "Start Practice" and returns the timer window of the entry that comes up. Files
    without an application on the test desktop (the demo library's) bring up the question about
    them; "No" (Escape) goes on without them. `press()` presses the button where its place in
    the tool bar at the normal scale is not where it is."""
    if press:
        press()
    else:
        x, y = START_PRACTICE_BUTTON
        desktop.run("xdotool", "mousemove", "--window", str(practice_window), str(x), str(y),
                    "click", "1")
    # Files without an application here end in a question first: answer it with No.
    title = timer_title(entry_name)
    wait_until(lambda: _visible_windows(desktop, "^" + re.escape(title) + "$")
               or _visible_windows(desktop, "^Unable to Open"),
               f"the window {title!r} or the question about files that did not open")
    for question in _visible_windows(desktop, "^Unable to Open"):
        desktop.run("xdotool", "windowactivate", "--sync", str(question), "key", "Escape")
    # A search while a window is being destroyed fails in the X server; let the box go first.
    wait_until(lambda: not _visible_windows(desktop, "^Unable to Open"), "the question to close")

    # The timer shows expanded first and becomes compact (frameless) in a window of its own.
    def compact():
        window = desktop.find_window(title, korvane)
        return window if desktop.frame_extents_now(window) == (0, 0, 0, 0) else None

    return wait_until(compact, f"the compact timer of {entry_name!r}")
def welcome_step_pixels(desktop, png_path):
    """How many pixels below the tool bar of a window's screenshot have the welcome panel's blue."""
    count = desktop.run("convert", png_path, "-crop", f"+0+{TOOLBAR_BOTTOM}", "+repage",
                        "-fill", "black", "+opaque", WELCOME_BLUE, "-fill", "white",
                        "-opaque", WELCOME_BLUE, "-format", "%[fx:round(mean*w*h)]", "info:")
    return int(count)
