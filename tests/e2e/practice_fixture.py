"""Document applications and a practice library for driving a practice run on a VirtualDesktop.

Two made-up document types, "etude" and "drill" files, each with its own test application (the
X11 test client built under two program names). They are registered in the desktop's private
XDG home as a desktop environment would have them: a shared-mime-info package compiled with
update-mime-database, a desktop entry per application and the user's mimeapps.list naming each
as its type's default. The library holds the playlist "Practice Run" with one entry per
document and a saved "default" window layout for each entry's asset.
"""

import json
import os
import sqlite3
from dataclasses import dataclass

from korvane_run import executable, make_demo_library
from xdesktop import HarnessError, Rect

PLAYLIST = "Practice Run"
# Where the test applications append "<time> <pid> <title>" each time their window is mapped.
MAP_LOG_VARIABLE = "KORVANE_TEST_CLIENT_MAP_LOG"


@dataclass(frozen=True)
class DocumentApp:
    executable_variable: str  # names the built program (CTest sets it)
    program: str  # its executable's name, which is its process name
    desktop_id: str
    mime_type: str
    extension: str

    @property
    def path(self):
        return executable(self.executable_variable)


ETUDE_VIEWER = DocumentApp("KORVANE_ETUDE_VIEWER", "korvane_etude_viewer",
                           "korvane-etude-viewer.desktop", "application/x-korvane-etude", "etude")
DRILL_VIEWER = DocumentApp("KORVANE_DRILL_VIEWER", "korvane_drill_viewer",
                           "korvane-drill-viewer.desktop", "application/x-korvane-drill", "drill")


@dataclass(frozen=True)
class Entry:
    name: str  # the asset's name, also the timer's title
    document: str  # the file's name, also its window's title
    app: DocumentApp
    layout: Rect  # the window's frame in the saved "default" layout


# Both layouts differ from where the applications put their windows themselves (100,100).
ENTRIES = (
    Entry("Scale Etude", "scales.etude", ETUDE_VIEWER, Rect(420, 260, 520, 380)),
    Entry("Rhythm Drill", "rhythm.drill", DRILL_VIEWER, Rect(700, 420, 460, 320)),
)


def _mime_package():
    types = "".join(
        f'  <mime-type type="{app.mime_type}">\n'
        f"    <comment>Korvane test {app.extension}</comment>\n"
        f'    <glob pattern="*.{app.extension}"/>\n'
        f"  </mime-type>\n" for app in (ETUDE_VIEWER, DRILL_VIEWER))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">\n'
            + types + "</mime-info>\n")


def install_document_apps(desktop, asking=(), startup_delay_ms=0):
    """Registers both applications as their types' defaults in the desktop's XDG home. The
    applications in `asking` keep their window on the first close request, as a program asking
    whether to save does; every application waits `startup_delay_ms` before it connects."""
    data_home = desktop.path(".local", "share")
    packages = os.path.join(data_home, "mime", "packages")
    os.makedirs(packages, exist_ok=True)
    with open(os.path.join(packages, "korvane-test-documents.xml"), "w") as package:
        package.write(_mime_package())
    desktop.run("update-mime-database", os.path.join(data_home, "mime"))

    for app in (ETUDE_VIEWER, DRILL_VIEWER):
        options = f" --startup-delay-ms {startup_delay_ms}" if startup_delay_ms else ""
        if app in asking:
            options += " --close-mode asks"
        _register(desktop, app.desktop_id, f"Korvane Test {app.extension.title()} Viewer",
                  f"{app.path}{options} --document %f", [app.mime_type])


def install_demo_viewer(desktop):
    """Makes the etude viewer the desktop's PDF viewer and web browser, so that the demo
    library's files and links open as on a user's desktop."""
    _register(desktop, "korvane-demo-viewer.desktop", "Korvane Test Demo Viewer",
              f"{ETUDE_VIEWER.path} --document %u",
              ["application/pdf", "x-scheme-handler/http", "x-scheme-handler/https"])


def _register(desktop, desktop_id, name, exec_line, mime_types):
    """Writes the desktop entry and makes it the default for the types in the user's
    mimeapps.list."""
    applications = desktop.path(".local", "share", "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, desktop_id), "w") as entry:
        entry.write(f"[Desktop Entry]\nType=Application\nName={name}\nExec={exec_line}\n"
                    f"MimeType={';'.join(mime_types)};\n")
    mimeapps = desktop.path(".config", "mimeapps.list")
    if not os.path.exists(mimeapps):
        with open(mimeapps, "w") as defaults:
            defaults.write("[Default Applications]\n")
    with open(mimeapps, "a") as defaults:
        defaults.writelines(f"{mime_type}={desktop_id}\n" for mime_type in mime_types)


def default_application(desktop, mime_type):
    """The desktop's default application for the type, as xdg-mime answers."""
    return desktop.run("xdg-mime", "query", "default", mime_type).strip()


def layout_record(entry):
    """The saved layout's window record, as a capture on this desktop writes it."""
    frame = entry.layout
    return {"app": entry.app.program, "title": entry.document, "x": frame.x, "y": frame.y,
            "width": frame.width, "height": frame.height, "process_name": entry.app.program,
            "show_cmd": "normal"}


def document_path(desktop, entry):
    """Where the library's document of the entry is, beside the demo library."""
    return desktop.path("library", "practice-run", entry.document)


def make_practice_library(desktop):
    """The demo library (the schema and defaults the program writes) with the playlist
    "Practice Run" of ENTRIES, their documents beside the database and a saved layout for each
    entry's asset. Returns the library's path."""
    library = make_demo_library(desktop)
    os.makedirs(os.path.dirname(document_path(desktop, ENTRIES[0])))
    with sqlite3.connect(library) as db:
        (playlist_id,) = db.execute(
            "INSERT INTO playlists (name, archived, sort_order) VALUES (?, 0, "
            "(SELECT COALESCE(MAX(sort_order), -1) + 1 FROM playlists)) RETURNING id",
            (PLAYLIST,)).fetchone()
        for position, entry in enumerate(ENTRIES):
            document = document_path(desktop, entry)
            with open(document, "w") as content:
                content.write(f"{entry.name}\n")
            (asset_id,) = db.execute(
                "INSERT INTO assets (name, path, kind, practice_time) VALUES (?, ?, ?, 5) "
                "RETURNING id", (entry.name, document, entry.app.mime_type)).fetchone()
            db.execute("INSERT INTO playlist_items (playlist_id, item_type, item_id, position) "
                       "VALUES (?, 'asset', ?, ?)", (playlist_id, asset_id, position))
            db.execute("INSERT INTO window_snapshots (ref_type, ref_id, snapshot_name, "
                       "snapshot_data) VALUES ('asset', ?, 'default', ?)",
                       (asset_id, json.dumps([layout_record(entry)])))
    return library


def saved_layout(library, entry):
    """The records of the entry's saved "default" layout, or None."""
    with sqlite3.connect(library) as db:
        found = db.execute(
            "SELECT snapshot_data FROM window_snapshots WHERE ref_type = 'asset' AND "
            "ref_id = (SELECT id FROM assets WHERE name = ?) AND snapshot_name = 'default'",
            (entry.name,)).fetchone()
    return json.loads(found[0]) if found else None


def mapped_windows(log_path):
    """(time, pid, title) of each window mapping the applications logged, in order."""
    if not os.path.exists(log_path):
        return []
    with open(log_path) as log:
        return [(float(time), int(pid), title)
                for time, pid, title in (line.rstrip("\n").split(" ", 2) for line in log)]


def process_running(pid):
    """Whether the process runs (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def window_pid(desktop, window):
    value = desktop.run("xprop", "-id", str(window), "_NET_WM_PID")
    try:
        return int(value.rsplit("=", 1)[1])
    except (IndexError, ValueError):
        raise HarnessError(f"window {window} has no _NET_WM_PID: {value}") from None

