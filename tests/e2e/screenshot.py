#!/usr/bin/env python3
"""Writes into the folder given: practice-window.png and library-window.png, Korvane's two main
windows on a fresh demo library, with the dialogs reached from them (settings.png,
default-apps.png, tag-manager.png, link-dialog.png, item-edit.png), compact-timer.png, the
compact timer that "Start Practice" brings up, library-welcome.png, the library window on an
empty library, and playlist-archive.png, the playlist archive with a search typed, each on a
private virtual desktop. KORVANE_EXECUTABLE, KORVANE_DEMO_LIBRARY, KORVANE_ETUDE_VIEWER (which
opens the entry's files) name the built programs (scripts/screenshot.sh sets them)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvane_run import (LIBRARY_WINDOW_TITLE, PRACTICE_WINDOW_TITLE,  # noqa: E402
                         TOOLBAR_BOTTOM, WELCOME_BLUE, make_demo_library,
                         open_playlist_at_start, start_korvane, start_practice)
from drag import Accessibility  # noqa: E402
from practice_fixture import install_demo_viewer  # noqa: E402
from test_playlist_archive import open_archive, search_archive, show_archived_playlist  # noqa: E402,E501
from xdesktop import VirtualDesktop, wait_until  # noqa: E402


def click_library_button(desktop, window):
    """Clicks the practice window's "Library" button: the right end of the blue navigation
    buttons in its tool bar."""
    shot = desktop.path("practice-toolbar.png")
    desktop.run("import", "-window", str(window), shot)
    # The bounding box of the tool bar's blue pixels: its size and its offset.
    box = desktop.run("convert", shot, "-crop", f"10000x{TOOLBAR_BOTTOM}+0+0", "+repage",
                      "-fill", "black", "+opaque", WELCOME_BLUE, "-fill", "white", "-opaque",
                      WELCOME_BLUE, "-trim", "-format", "%w %h %X %Y", "info:")
    width, height, x, y = (int(value) for value in box.split())
    desktop.run("xdotool", "mousemove", "--window", str(window),
                str(int(x) + width - 12), str(int(y) + height // 2), "click", "1")


def dialog_screenshot(desktop, korvane, title, png):
    """Writes the dialog titled `title` to `png` and leaves it active for the next keys."""
    dialog = desktop.find_window(title, korvane)
    desktop.run("xdotool", "windowactivate", "--sync", str(dialog))
    desktop.screenshot(dialog, png)
    print(png)


def close_dialog(desktop, title):
    """Escape, then waits until the dialog titled `title` went."""
    desktop.run("xdotool", "key", "Escape")
    wait_until(lambda: not desktop.query("xdotool", "search", "--onlyvisible", "--name",
                                         f"^{title}$"), f"{title!r} to close")


def settings_screenshots(desktop, korvane, practice, output_folder):
    """The settings dialog (Ctrl+,) and the two editors its General tab opens, from the
    keyboard; each is closed again."""
    desktop.run("xdotool", "windowactivate", "--sync", str(practice))
    desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+comma")
    dialog_screenshot(desktop, korvane, "Settings", os.path.join(output_folder, "settings.png"))
    # Tab: the two check boxes, then "Manage Default Apps..." and "Manage Tags...".
    desktop.run("xdotool", "key", "Tab", "Tab", "Tab", "space")
    dialog_screenshot(desktop, korvane, "Manage Default Apps",
                      os.path.join(output_folder, "default-apps.png"))
    close_dialog(desktop, "Manage Default Apps")
    desktop.run("xdotool", "key", "Tab", "space")
    dialog_screenshot(desktop, korvane, "Manage Tags",
                      os.path.join(output_folder, "tag-manager.png"))
    close_dialog(desktop, "Manage Tags")
    close_dialog(desktop, "Settings")


def link_screenshots(desktop, korvane, library, output_folder):
    """The link dialog (Ctrl+L) with an address typed, then the item edit dialog that the new
    link opens; Escape leaves it unchanged."""
    desktop.run("xdotool", "windowactivate", "--sync", str(library))
    desktop.run("xdotool", "key", "--clearmodifiers", "ctrl+l")
    link_dialog = desktop.find_window("Add URL to Library", korvane)
    desktop.run("xdotool", "windowactivate", "--sync", str(link_dialog))
    desktop.run("xdotool", "type", "--delay", "20", "https://example.org/lessons/autumn-leaves")
    dialog_screenshot(desktop, korvane, "Add URL to Library",
                      os.path.join(output_folder, "link-dialog.png"))
    desktop.run("xdotool", "key", "Return")
    dialog_screenshot(desktop, korvane, "Edit Items", os.path.join(output_folder, "item-edit.png"))
    close_dialog(desktop, "Edit Items")


def main(output_folder):
    os.makedirs(output_folder, exist_ok=True)
    with VirtualDesktop() as desktop:
        korvane = start_korvane(desktop, make_demo_library(desktop))
        practice = desktop.find_window(PRACTICE_WINDOW_TITLE, korvane)
        png = os.path.join(output_folder, "practice-window.png")
        desktop.screenshot(practice, png)
        print(png)
        settings_screenshots(desktop, korvane, practice, output_folder)
        click_library_button(desktop, practice)
        library = desktop.find_window(LIBRARY_WINDOW_TITLE, korvane)
        png = os.path.join(output_folder, "library-window.png")
        desktop.screenshot(library, png)
        print(png)
        link_screenshots(desktop, korvane, library, output_folder)
    with VirtualDesktop() as desktop:
        install_demo_viewer(desktop)
        library = make_demo_library(desktop)
        open_playlist_at_start(desktop, library, "Warm-up")
        korvane = start_korvane(desktop, library)
        practice = desktop.find_window(PRACTICE_WINDOW_TITLE, korvane)
        timer = start_practice(desktop, korvane, practice, "Technique")
        png = os.path.join(output_folder, "compact-timer.png")
        desktop.screenshot(timer, png)
        print(png)
    with VirtualDesktop() as desktop:
        empty = desktop.path("library", "empty.sqlite3")
        os.makedirs(os.path.dirname(empty))
        korvane = start_korvane(desktop, empty)
        library = desktop.find_window(LIBRARY_WINDOW_TITLE, korvane)
        png = os.path.join(output_folder, "library-welcome.png")
        desktop.screenshot(library, png)
        print(png)
    with VirtualDesktop() as desktop:
        accessibility = Accessibility(desktop)
        korvane = start_korvane(desktop, make_demo_library(desktop),
                                environment=accessibility.environment())
        archive = open_archive(desktop, accessibility, korvane)
        search_archive(desktop, accessibility, "blues")
        show_archived_playlist(desktop, accessibility, "Blues Jam")
        png = os.path.join(output_folder, "playlist-archive.png")
        desktop.screenshot(archive, png)
        print(png)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: screenshot.py OUTPUT_FOLDER")
    main(os.path.abspath(sys.argv[1]))
