#include "ui/models/library_tooltips.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "core/utils/paths.h"

#include <algorithm>
#include <exception>

namespace korvane {

namespace {

const QString BULLET = QStringLiteral("\u2022 ");

// Case-insensitive order, as the user reads the lists.
void sort_names(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
}

QStringList bullet_lines(QStringList names)
{
    sort_names(names);
    QStringList lines;
    const int shown = std::min<int>(names.size(), TOOLTIP_MAX_NAMES);
    for (int i = 0; i < shown; ++i)
        lines << BULLET + names.at(i);
    if (names.size() > shown)
        lines << QStringLiteral("\u2026and %1 more").arg(names.size() - shown);
    return lines;
}

} // namespace

QString _format_name_list(QStringList names)
{
    if (names.isEmpty())
        return BULLET + QStringLiteral("(none)");
    return bullet_lines(std::move(names)).join(u'\n');
}

CollectionTooltip _format_collection_tooltip(Store& store, qint64 collection_id,
                                             const QString& collection_name)
{
    QStringList file_names;
    QStringList playlist_names;
    try {
        for (const CollectionItem& member : store.get_collection_items(collection_id)) {
            if (member.asset)
                file_names << member.asset->name;
        }
        playlist_names = store.get_collection_playlists(collection_id);
    } catch (const std::exception& error) {
        logging::console_print(
            QStringLiteral("[KVA] Could not read collection %1 for its tooltip: %2")
                .arg(collection_id)
                .arg(QString::fromUtf8(error.what())));
        return {QStringLiteral("Collection: %1").arg(collection_name), false};
    }

    QStringList lines{QStringLiteral("Files in this collection:")};
    if (file_names.isEmpty())
        lines << BULLET + QStringLiteral("(no files)");
    else
        lines << bullet_lines(file_names);
    lines << QString() << QStringLiteral("In Playlists:") << _format_name_list(playlist_names);
    return {lines.join(u'\n'), true};
}

QString format_extension_or_none(const QString& path)
{
    const QString extension = path_extension(path);
    return extension.isEmpty() ? QStringLiteral("(no extension)") : extension;
}

QString format_asset_tooltip(const std::optional<QString>& kind, const QString& path)
{
    QString type;
    if (kind == QStringLiteral("url")) {
        type = QStringLiteral("URL");
    } else {
        const QString extension = path_extension(path);
        type = extension.isEmpty() ? QStringLiteral("No extension") : extension;
    }
    return QStringLiteral("Type: %1\nPath: %2").arg(type, path);
}

QString minutes_hint()
{
    return QStringLiteral("Practice duration is set per playlist item.\n"
                          "Open the Practice window, select this item in a playlist,\n"
                          "and adjust the minutes there.");
}

} // namespace korvane
