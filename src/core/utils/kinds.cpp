#include "core/utils/kinds.h"

#include "core/utils/paths.h"

#include <QMimeDatabase>

namespace korvane {

namespace {

bool one_of(const QString& suffix, std::initializer_list<const char*> suffixes)
{
    for (const char* candidate : suffixes) {
        if (suffix == QLatin1String(candidate))
            return true;
    }
    return false;
}

// The system MIME table's type for a file name, matched on the name only.
QString mime_type_for_name(const QString& name, const QString& fallback)
{
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : fallback;
}

} // namespace

QString detect_kind(const QString& path)
{
    const QString suffix = path_suffix(path).toLower();
    if (one_of(suffix, {".gp", ".gp3", ".gp4", ".gp5", ".gp8", ".gpx"}))
        return QStringLiteral("application/x-guitar-pro");
    if (one_of(suffix, {".xsc", ".xsr"}))
        return QStringLiteral("application/x-transcribe");
    if (one_of(suffix, {".aif", ".m4a", ".mp3", ".wav", ".aiff", ".flac"}))
        return mime_type_for_name(u'x' + suffix, QStringLiteral("audio/*"));
    if (one_of(suffix, {".avi", ".mkv", ".mov", ".mp4"}))
        return mime_type_for_name(u'x' + suffix, QStringLiteral("video/*"));
    if (suffix == u".pdf")
        return QStringLiteral("application/pdf");
    return mime_type_for_name(path_file_name(path), QStringLiteral("application/octet-stream"));
}

} // namespace korvane
