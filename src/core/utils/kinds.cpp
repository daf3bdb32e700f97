#include "core/utils/kinds.h"

#include "core/utils/paths.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QStringList>
#include <QXmlStreamReader>

namespace korvane {

namespace {

const QString MUSICXML = QStringLiteral("application/vnd.recordare.musicxml+xml");

// The program's own kinds, asked before the system's MIME table: that table knows few music
// formats and takes ".gpx" for GPS data. Registered types where there are any, otherwise the
// names the formats' own programs use.
const QHash<QString, QString> OWN_KINDS = [] {
    const std::pair<QStringList, QString> rows[] = {
        {{".gp", ".gp3", ".gp4", ".gp5", ".gp7", ".gp8", ".gpx"}, "application/x-guitar-pro"},
        {{".ptb"}, "application/x-power-tab"},
        {{".tg"}, "application/x-tuxguitar"},
        {{".xsc", ".xsr"}, "application/x-transcribe"},
        {{".musicxml"}, MUSICXML},
        {{".mxl"}, "application/vnd.recordare.musicxml"},
        {{".mscz"}, "application/x-musescore"},
        {{".mscx"}, "application/x-musescore+xml"},
        {{".sib"}, "application/x-sibelius-score"},
        {{".dorico"}, "application/x-dorico"},
        {{".abc"}, "text/vnd.abc"},
        {{".pdf"}, "application/pdf"},
    };
    QHash<QString, QString> table;
    for (const auto& [suffixes, kind] : rows) {
        for (const QString& suffix : suffixes)
            table.insert(suffix, kind);
    }
    return table;
}();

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

// Whether an existing ".xml" file is a MusicXML score, told by its root element. Only the file's
// beginning is read: the root follows the declaration, the document type and perhaps comments.
bool is_musicxml(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader reader(file.read(64 * 1024));
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == u"score-partwise" || reader.name() == u"score-timewise";
    }
    return false;
}

} // namespace

QString detect_kind(const QString& path)
{
    const QString octet_stream = QStringLiteral("application/octet-stream");
    const QString name = path_file_name(path);
    const QString suffix = path_suffix(path).toLower();
    if (suffix == u".xml" && is_musicxml(path))
        return MUSICXML;
    if (const auto own = OWN_KINDS.constFind(suffix); own != OWN_KINDS.cend())
        return *own;
    if (one_of(suffix, {".aif", ".m4a", ".mp3", ".wav", ".aiff", ".flac"}))
        return mime_type_for_name(u'x' + suffix, QStringLiteral("audio/*"));
    if (one_of(suffix, {".avi", ".mkv", ".mov", ".mp4"}))
        return mime_type_for_name(u'x' + suffix, QStringLiteral("video/*"));
    // Without a suffix only a name that the table knows whole ("Makefile") is worth asking about:
    // one ending in a number ("Etude No.1") would match its "*.1" manual pages.
    if (suffix.isEmpty() && name.lastIndexOf(u'.') > 0)
        return octet_stream;
    return mime_type_for_name(name, octet_stream);
}

} // namespace korvane
