#pragma once

#include "core/utils/desktop_entry.h"

#include <QString>

#include <optional>
#include <vector>

// The installed applications of a freedesktop system (Linux and the like) and their file types:
// desktop entries in the XDG data directories, the defaults of xdg-mime and mimeapps.list. The
// environment, the search path and commands go through the system adapter.
namespace korvane {

struct DesktopApplication {
    QString id;   // the desktop-file id, which the mappings store
    QString name; // what the user is shown

    bool operator==(const DesktopApplication&) const = default;
};

// The MIME type of files with the extension (dot included): the system's type for the name,
// else the program's own kind. Empty when neither knows it.
QString mime_type_for_extension(const QString& ext);

// The installed entry with the id that can be started: not hidden, with a command, and with
// its TryExec program present. The user's own entries hide the system's of the same id.
std::optional<DesktopEntry> find_desktop_entry(const QString& id);

// The default application for a MIME type, or for one of its parent types: what
// "xdg-mime query default" answers, else the "[Default Applications]" of the mimeapps.list files
// (read where xdg-mime is missing or names nothing that can be started).
std::optional<DesktopApplication> default_application_for_type(const QString& mime_type);

std::optional<DesktopApplication> default_application_for_extension(const QString& ext);

// The applications to offer for a MIME type: the startable entries that list it and are meant
// to be shown (NoDisplay ones are left out), by name.
std::vector<DesktopApplication> list_applications_for_type(const QString& mime_type);

} // namespace korvane
