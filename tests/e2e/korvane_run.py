"""Starting Korvane on a VirtualDesktop: the executables under test, a demo library, a run."""

import os
import subprocess

from xdesktop import HarnessError, WAIT_SECONDS

PRACTICE_WINDOW_TITLE = "Korvane - Practice Session"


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


def start_korvane(desktop, library, name="korvane"):
    return desktop.start([executable("KORVANE_EXECUTABLE"), "--db-path", library], name)
