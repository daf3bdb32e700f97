#pragma once

#include <QString>

namespace korvane {

// The kind recorded for a library file: fixed kinds for tablature, transcription and PDF files,
// the system MIME table's answer for other names (with "audio/*", "video/*" and
// "application/octet-stream" as fall-backs). Reads only the path's text, never the file.
// Web links are of kind "url" and are never passed here.
QString detect_kind(const QString& path);

inline constexpr char URL_KIND[] = "url";

} // namespace korvane
