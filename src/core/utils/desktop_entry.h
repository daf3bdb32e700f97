#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Desktop entries (".desktop" files): the freedesktop description of an installed application,
// its name, its command line and the file types it opens.
namespace korvane {

struct DesktopEntry {
    QString id;        // the desktop-file id, such as "org.gnome.Evince.desktop"
    QString file_path; // where the entry was read from
    QString type;
    QString name; // in the user's language where the entry has a translation
    QString exec;
    QString try_exec;
    QString icon;
    QStringList mime_types;
    bool hidden = false;
    bool no_display = false;
};

// The "[Desktop Entry]" group of the file; no value when the file cannot be read or has no such
// group.
std::optional<DesktopEntry> read_desktop_entry(const QString& file_path, const QString& id);

// The argument list (program first) that opens one file with the entry: the Exec line split
// by its quoting rules, %f and %F give the path, %u and %U its file URL, %i the icon option, %c
// the name, %k the entry's file, %% a percent sign; deprecated and unknown codes are dropped, and
// codes inside quotes are taken literally. A line without a file code gets the path as its last
// argument, since the file is what the user asked to open. Throws ValueError for a line that
// does not split (an unclosed quote) or names no program.
QStringList desktop_entry_command(const DesktopEntry& entry, const QString& file_path);

} // namespace korvane
