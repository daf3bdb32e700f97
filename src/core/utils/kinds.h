#pragma once

#include <QString>

namespace korvane {

// The kind recorded for a library file: the program's own kinds for tablature, notation,
// transcription and PDF files, then the system MIME table's answer for other names (with
// "audio/*", "video/*" and "application/octet-stream" as fall-backs). Read from the path's text,
// except that an existing ".xml" file is opened to tell a MusicXML score by its root element.
// A name ending in a number ("Etude No.1") has no suffix and is "application/octet-stream".
// Web links are of kind "url" and are never passed here.
QString detect_kind(const QString& path);

inline constexpr char URL_KIND[] = "url";

} // namespace korvane
