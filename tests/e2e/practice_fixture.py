"""Document applications and practice libraries for driving a practice run on a VirtualDesktop.

Two made-up document types, "etude" and "drill" files, each with its own test application (the
X11 test client built under two program names). They are registered in the desktop's private
XDG home as a desktop environment would have them: a shared-mime-info package compiled with
update-mime-database, a desktop entry per application and the user's mimeapps.list naming each
as its type's default. The library holds the playlist "Practice Run" with one entry per
document and a saved "default" window layout for each entry's asset.

Real PDF viewers of the system (MuPDF, zathura) are made the desktop's default for PDF files in
the same way; make_pdf_library adds the playlist "Sight Reading" of small generated PDFs.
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

    @property
    def name(self):
        """The Name of its desktop entry, which is how the program names it to the user."""
        return f"Korvane Test {self.extension.title()} Viewer"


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
        _register(desktop, app.desktop_id, app.name,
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
    _make_default(desktop, desktop_id, mime_types)


def _make_default(desktop, desktop_id, mime_types):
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


def _add_playlist(db, name):
    """A new active playlist, last in the list; its id."""
    (playlist_id,) = db.execute(
        "INSERT INTO playlists (name, archived, sort_order) VALUES (?, 0, "
        "(SELECT COALESCE(MAX(sort_order), -1) + 1 FROM playlists)) RETURNING id",
        (name,)).fetchone()
    return playlist_id


def make_practice_library(desktop):
    """The demo library (the schema and defaults the program writes) with the playlist
    "Practice Run" of ENTRIES, their documents beside the database and a saved layout for each
    entry's asset. Returns the library's path."""
    library = make_demo_library(desktop)
    os.makedirs(os.path.dirname(document_path(desktop, ENTRIES[0])))
    with sqlite3.connect(library) as db:
        playlist_id = _add_playlist(db, PLAYLIST)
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



# Real PDF viewers: the system's desktop entries, made the defaults in the desktop's own home.

@dataclass(frozen=True)
class PdfViewer:
    desktop_id: str
    process: str  # the name of the process that shows the document


# /usr/bin/mupdf is a script that replaces itself with mupdf-x11, whose windows carry no
# _NET_WM_PID.
MUPDF = PdfViewer("mupdf.desktop", "mupdf-x11")
ZATHURA = PdfViewer("org.pwmt.zathura.desktop", "zathura")


@dataclass(frozen=True)
class PdfEntry:
    name: str  # the asset's name, also the timer's title
    document: str  # the file's name, which begins its viewer's window title
    minutes: int
    bpm: int


PDF_PLAYLIST = "Sight Reading"
PDF_ENTRIES = (
    PdfEntry("Major Scales Sheet", "major-scales.pdf", 10, 72),
    PdfEntry("Arpeggio Sheet", "arpeggios.pdf", 5, 100),
)


def use_pdf_viewer(desktop, viewer):
    """Makes the system's viewer the desktop's default application for PDF files."""
    if not os.path.exists(os.path.join("/usr/share/applications", viewer.desktop_id)):
        raise HarnessError(f"{viewer.desktop_id} is not installed (scripts/packages.txt)")
    _make_default(desktop, viewer.desktop_id, ["application/pdf"])


def minimal_pdf(text):
    """A valid one-page PDF that shows `text`."""
    content = f"BT /F1 28 Tf 72 700 Td ({text}) Tj ET".encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    pdf = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    table = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, table)
    return bytes(pdf)


def pdf_path(desktop, entry):
    return desktop.path("library", "sight-reading", entry.document)


def make_pdf_library(desktop):
    """The demo library with the playlist "Sight Reading" of PDF_ENTRIES, each with its own
    minutes and tempo and no saved layout. Returns the library's path."""
    library = make_demo_library(desktop)
    os.makedirs(os.path.dirname(pdf_path(desktop, PDF_ENTRIES[0])))
    with sqlite3.connect(library) as db:
        playlist_id = _add_playlist(db, PDF_PLAYLIST)
        for position, entry in enumerate(PDF_ENTRIES):
            document = pdf_path(desktop, entry)
            with open(document, "wb") as content:
                content.write(minimal_pdf(entry.name))
            (asset_id,) = db.execute(
                "INSERT INTO assets (name, path, kind, default_bpm) VALUES (?, ?, "
                "'application/pdf', ?) RETURNING id", (entry.name, document, entry.bpm)).fetchone()
            db.execute("INSERT INTO playlist_items (playlist_id, item_type, item_id, position, "
                       "practice_time, bpm) VALUES (?, 'asset', ?, ?, ?, ?)",
                       (playlist_id, asset_id, position, entry.minutes, entry.bpm))
    return library


def stored_entry(library, entry):
    """(practice_time, bpm) of the entry's row in "Sight Reading"."""
    with sqlite3.connect(library) as db:
        return db.execute(
            "SELECT practice_time, bpm FROM playlist_items WHERE item_type = 'asset' AND "
            "item_id = (SELECT id FROM assets WHERE name = ?)", (entry.name,)).fetchone()


def pdf_layout(library, entry):
    """The window records of the entry's saved "default" layout, or None."""
    with sqlite3.connect(library) as db:
        found = db.execute(
            "SELECT snapshot_data FROM window_snapshots WHERE ref_type = 'asset' AND "
            "ref_id = (SELECT id FROM assets WHERE name = ?) AND snapshot_name = 'default'",
            (entry.name,)).fetchone()
    return json.loads(found[0]) if found else None


def viewer_pids(viewer, document):
    """The running processes of the viewer that show `document` (its path is on their command
    line), so that only this desktop's are counted."""
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/comm") as comm:
                if comm.read().strip() != viewer.process[:15]:
                    continue
            with open(f"/proc/{name}/cmdline", "rb") as cmdline:
                arguments = cmdline.read().decode(errors="replace").split("\0")
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            continue
        if any(document in argument for argument in arguments) and process_running(int(name)):
            pids.append(int(name))
    return pids
