#pragma once

#include "core/utils/app_tables.h"

#include <QString>

#include <optional>
#include <set>

// Which application opens a library file: the user's locked choice, the mapping scanned from
// the library, or the built-in table; and what the system itself has registered.
namespace korvane {

class Store;

// The application for a file: the locked mapping's entry for its extension, else the scanned
// mapping's (even when that entry holds no application), else the built-in table of macOS or
// Windows; on freedesktop systems (Platform::Other) the system's default application instead.
// There an application is named by its desktop-file id ("org.gnome.Evince.desktop").
std::optional<QString> get_default_app_for_file(const QString& path,
                                                const AppMapping& app_mapping = {},
                                                const AppMapping& locked_apps = {});

// macOS: the application registered with LaunchServices for the extension (dot included), else
// the macOS built-in entry. Freedesktop systems: the desktop-file id of the default application
// for the extension's MIME type (xdg_applications.h). No value on Windows.
std::optional<QString> get_default_app_for_extension(const QString& ext);

// Windows: the executable file name of the registered default application for the extension,
// from the user's own choice or the classes root. No value on other platforms or on any failure.
std::optional<QString> _get_windows_default_app_for_ext(const QString& ext);

// The executable path of a registered open command: a leading double-quoted path, otherwise the
// text before the first blank or percent sign. Empty when the command names none.
QString _executable_of_open_command(const QString& command);

// The bundle identifier that LaunchServices' handler list (the text that "defaults read" prints)
// gives for an extension: the first double-quoted text of the LSHandlerRoleAll lines among each
// line that matches the extension and the two lines after it. Several handlers come out one per
// line; empty when none. The extension is matched as grep matches a pattern, so its dot stands
// for any character (the list writes "LSHandlerContentTag = pdf;").
QString _handler_bundle_id_from_defaults(const QString& defaults_output, const QString& ext);

// The scanned mapping for every file extension in the library, with console lines about what
// was found (on freedesktop systems the application's name and, in parentheses, its id). An empty
// mapping when the library cannot be read.
AppMapping scan_library_for_apps(Store& store);

// The library's file extensions that are not keys of the mapping.
std::set<QString> get_new_extensions(Store& store, const AppMapping& existing_mapping);

} // namespace korvane
