#include "ui/library/archive_filters.h"

#include "core/database/store.h"

#include <QHash>

#include <algorithm>

namespace korvane {

namespace {

bool is_asset_entry(const ArchiveEntry& entry)
{
    return entry.item.item_type == QLatin1String("asset") && entry.item.asset.has_value();
}

bool is_collection_entry(const ArchiveEntry& entry)
{
    return entry.item.item_type == QLatin1String("collection") && entry.item.collection.has_value();
}

bool of_file_type(const ArchiveEntry& entry, const QString& file_type)
{
    return is_asset_entry(entry) &&
           matches_file_type(entry.item.asset->path, entry.item.asset->kind, file_type);
}

bool named_like(const ArchiveEntry& entry, const QString& search_text)
{
    return !search_text.isEmpty() && entry.folded_name.contains(search_text);
}

bool carries_any(const ArchiveEntry& entry, const QStringList& tags)
{
    return std::any_of(tags.cbegin(), tags.cend(),
                       [&](const QString& tag) { return entry.tags.contains(tag); });
}

} // namespace

std::vector<ArchivedPlaylist> read_archive(Store& store, const std::vector<Playlist>& playlists)
{
    QHash<qint64, QSet<QString>> asset_tags;
    QHash<qint64, QSet<QString>> collection_tags;
    for (const TagDefinition& tag : store.list_tag_definitions()) {
        for (const Asset& asset : store.get_assets_by_tag(tag.name))
            asset_tags[asset.id].insert(tag.name);
        for (const Collection& collection : store.get_collections_by_tag(tag.name))
            collection_tags[collection.id].insert(tag.name);
    }

    std::vector<ArchivedPlaylist> archive;
    archive.reserve(playlists.size());
    for (const Playlist& playlist : playlists) {
        ArchivedPlaylist archived{playlist, playlist.name.toLower(), {}};
        for (PlaylistItem& item : store.playlist_items(playlist.id)) {
            ArchiveEntry entry{std::move(item), {}, {}};
            if (is_asset_entry(entry)) {
                entry.folded_name = entry.item.asset->name.toLower();
                entry.tags = asset_tags.value(entry.item.asset->id);
            } else if (is_collection_entry(entry)) {
                entry.folded_name = entry.item.collection->name.toLower();
                entry.tags = collection_tags.value(entry.item.collection->id);
            }
            archived.entries.push_back(std::move(entry));
        }
        archive.push_back(std::move(archived));
    }
    return archive;
}

bool archive_playlist_matches(const ArchivedPlaylist& playlist, const LibraryFilters& filters)
{
    const std::vector<ArchiveEntry>& entries = playlist.entries;
    const auto any_entry = [&](auto&& test) {
        return std::any_of(entries.cbegin(), entries.cend(), test);
    };
    if (!filters.search_text.isEmpty() && !playlist.folded_name.contains(filters.search_text) &&
        !any_entry([&](const ArchiveEntry& e) { return named_like(e, filters.search_text); }))
        return false;
    if (!filters.file_type.isEmpty() &&
        !any_entry([&](const ArchiveEntry& e) { return of_file_type(e, filters.file_type); }))
        return false;
    // The tags may be spread over several entries.
    return std::all_of(filters.tags.cbegin(), filters.tags.cend(), [&](const QString& tag) {
        return any_entry([&](const ArchiveEntry& e) { return e.tags.contains(tag); });
    });
}

bool archive_entry_highlighted(const ArchiveEntry& entry, const LibraryFilters& filters)
{
    if (is_asset_entry(entry)) {
        return named_like(entry, filters.search_text) ||
               (!filters.file_type.isEmpty() && of_file_type(entry, filters.file_type)) ||
               carries_any(entry, filters.tags);
    }
    if (is_collection_entry(entry))
        return named_like(entry, filters.search_text) || carries_any(entry, filters.tags);
    return false;
}

FileTypes archive_file_types(const std::vector<ArchivedPlaylist>& archive)
{
    std::vector<Asset> assets;
    for (const ArchivedPlaylist& playlist : archive) {
        for (const ArchiveEntry& entry : playlist.entries) {
            if (is_asset_entry(entry))
                assets.push_back(*entry.item.asset);
        }
    }
    return file_types_of(assets);
}

QString archive_entry_line(const ArchiveEntry& entry, int number)
{
    const QString prefix = QString::number(number) + QStringLiteral(". ");
    if (is_asset_entry(entry))
        return prefix + entry.item.asset->name;
    if (is_collection_entry(entry))
        return prefix + entry.item.collection->name + QStringLiteral(" (Collection)");
    return prefix + QStringLiteral("Unknown item");
}

} // namespace korvane
