/*
 * Turns what another application drops into importable paths and web links. The drag's addresses
 * are read from one format, chosen in a fixed order of preference, and then sorted one by one.
 * Local files are checked against the disk, web addresses only by how their text begins. Nothing
 * is kept between calls.
 */
#include "ui/library/dropped_urls.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace korvane {

namespace {

const QString URI_LIST = QStringLiteral("text/uri-list");
const QString MOZ_URL = QStringLiteral("text/x-moz-url");
const QString NETSCAPE_URL = QStringLiteral("_NETSCAPE_URL");

// Lines of a payload, trimmed, without empty ones.
QStringList lines_of(const QString& text)
{
    // Splitting at the line feed leaves a carriage return on CRLF lines; trimming takes it off.
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

QString without_trailing_separators(QString path)
{
    // QFileInfo finds no suffix in "Etudes.bundle/", so the package would be refused with its
    // separator on. The size check keeps a lone "/" from becoming empty.
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

bool is_importable_path(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return true;
    // A package such as an application bundle or a score folder: "Etudes.bundle".
    return info.isDir() && !info.suffix().isEmpty();
}

bool is_web_address(const QString& text)
{
    return text.startsWith(QLatin1String("http://")) ||
           text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("www."));
}

} // namespace

QStringList dropped_addresses(const QMimeData& data)
{
    if (data.hasFormat(URI_LIST)) {
        QStringList addresses;
        for (const QString& line : lines_of(QString::fromUtf8(data.data(URI_LIST)))) {
            if (!line.startsWith(u'#'))
                addresses << line;
        }
        // Returns even when the list is empty: the browser formats are read only if this one is
        // absent.
        return addresses;
    }
    // Address and title alternate; only the addresses matter here.
    QStringList pairs;
    if (data.hasFormat(MOZ_URL)) {
        const QByteArray raw = data.data(MOZ_URL);
        // The size is in bytes and fromUtf16 wants 16-bit units, hence the halving.
        pairs = lines_of(
            QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2));
    } else if (data.hasFormat(NETSCAPE_URL)) {
        pairs = lines_of(QString::fromUtf8(data.data(NETSCAPE_URL)));
    }
    QStringList addresses;
    for (qsizetype i = 0; i < pairs.size(); i += 2)
        addresses << pairs[i];
    return addresses;
}

DroppedItems sort_dropped_urls(const QMimeData& data)
{
    DroppedItems items;
    for (const QString& address : dropped_addresses(data)) {
        const QUrl url(address);
        if (url.isLocalFile()) {
            const QString path = without_trailing_separators(url.toLocalFile());
            if (is_importable_path(path))
                items.paths << path;
        } else if (is_web_address(address)) {
            items.links << address;
        }
    }
    return items;
}

} // namespace korvane
