#pragma once

#include <QString>

// How the program reads library paths: web links, extensions, suffixes and absolute paths.
namespace korvane {

// A library path that begins with "http://", "https://" or "www." (case-sensitive).
bool is_web_link(const QString& path);

// The path's last component (after the last separator).
QString path_file_name(const QString& path);

// The extension that keys application lookups: from the last dot of the last component, dot
// included and lower-cased, when some character other than a dot comes before that dot; a
// component ending in a dot has the extension ".". Empty when there is none, and when only
// digits follow the dot ("Etude No.1"): those number the piece.
QString path_extension(const QString& path);

// The suffix used for kinds and asset names: from the last dot of the last component when that
// dot is neither its first nor its last character and not followed by digits only; empty
// otherwise. Not lower-cased.
QString path_suffix(const QString& path);

// The file name without its suffix (the whole name when there is no suffix).
QString path_stem(const QString& path);

// Joins a relative path to the current directory and normalises it lexically (repeated
// separators, "." and "name/.." dropped); symbolic links are not resolved.
QString make_absolute(const QString& path);

} // namespace korvane
