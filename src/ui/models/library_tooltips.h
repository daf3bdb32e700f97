#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

class Store;

// The most names a membership tooltip lists before "…and {k} more".
inline constexpr int TOOLTIP_MAX_NAMES = 8;

// "• (none)" for no names; otherwise the names sorted without regard to case, at most
// TOOLTIP_MAX_NAMES bullets, then "…and {k} more" for the rest. Lines joined by "\n".
QString _format_name_list(QStringList names);

// The membership tooltip of a collection: its member files and the unarchived playlists that hold
// it. When the store cannot be read, the short form "Collection: {name}" with `complete` false, so
// that callers do not cache it.
struct CollectionTooltip {
    QString text;
    bool complete = true;
};
CollectionTooltip _format_collection_tooltip(Store& store, qint64 collection_id,
                                             const QString& collection_name);

// "Type: URL" / "Type: .pdf" / "Type: No extension", then "Path: {path}".
QString format_asset_tooltip(const std::optional<QString>& kind, const QString& path);

// The lower-cased extension of a path with its dot, or "(no extension)".
QString format_extension_or_none(const QString& path);

// Where the minutes of an item are really set; shown over the library's Minutes column.
QString minutes_hint();

} // namespace korvane
