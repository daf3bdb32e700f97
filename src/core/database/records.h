#pragma once

#include "core/practice/practice_settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The rows of the library database, handed out by the Store as detached copies: changing a field
// changes nothing in the database. Nullable columns are optional fields; timestamps are UTC.
namespace korvane {

struct Asset {
    qint64 id = 0;
    QString name;
    QString path; // absolute file path, or the link text of a web link
    std::optional<QString> kind;
    std::optional<QString> notes;
    std::optional<QDateTime> created_at;
    PracticeSettings settings;
};

struct Collection {
    qint64 id = 0;
    QString name;
    std::optional<QString> notes;
    std::optional<QDateTime> created_at;
    PracticeSettings settings;
};

struct CollectionItem {
    qint64 id = 0;
    qint64 collection_id = 0;
    qint64 asset_id = 0;
    int position = 0;
    std::optional<Asset> asset; // attached by get_collection_items
};

struct Playlist {
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    std::optional<QDateTime> created_at;
    bool archived = false;
    std::optional<QDateTime> archived_at;
    std::optional<int> sort_order;
};

struct PlaylistItem {
    qint64 id = 0;
    qint64 playlist_id = 0;
    QString item_type; // "asset" or "collection"
    qint64 item_id = 0;
    int position = 0;
    std::optional<QString> notes;
    PracticeSettings settings; // the entry's own; timer_mode is kept on its asset or collection
    // Attached by playlist_items and get_playlist_item_by_id according to item_type; absent when
    // the referenced row no longer exists.
    std::optional<Asset> asset;
    std::optional<Collection> collection;
};

struct WindowSnapshot {
    qint64 id = 0;
    QString ref_type; // "asset" or "collection"
    qint64 ref_id = 0;
    std::optional<QString> snapshot_name; // "default" or "compact_timer"
    QString snapshot_data;                // JSON text
    std::optional<QDateTime> created_at;
    std::optional<QDateTime> updated_at;
};

struct AppLaunchIdentity {
    qint64 id = 0;
    QString configured_app_key;
    QString identity_data; // JSON text
    std::optional<QDateTime> created_at;
    std::optional<QDateTime> last_confirmed_at;
};

// The path and kind of one member asset of a collection (the library's file-type filter).
struct CollectionMemberPath {
    qint64 collection_id = 0;
    QString path;
    std::optional<QString> kind;
};

struct TagDefinition {
    qint64 id = 0;
    QString name;
    std::optional<QString> color;
    std::optional<QString> icon;
    std::optional<int> display_order;
    std::optional<int> is_system;
    std::optional<QDateTime> created_at;
};

struct AssetTag {
    qint64 id = 0;
    qint64 asset_id = 0;
    QString tag_name;
    std::optional<QDateTime> created_at;
};

struct CollectionTag {
    qint64 id = 0;
    qint64 collection_id = 0;
    QString tag_name;
    std::optional<QDateTime> created_at;
};

// Where an asset is used: collection names and names of unarchived playlists holding it directly,
// each once, sorted by lower-cased name.
struct AssetUsage {
    QStringList collections;
    QStringList playlists;
};

// One library item that a deletion of several could not delete, and why.
struct DeletionFailure {
    qint64 id = 0;
    bool is_collection = false;
    QString error;
};

// The outcome of deleting several library items at once.
struct LibraryDeletion {
    int deleted = 0; // assets and collections whose deletion went through
    std::vector<DeletionFailure> failures;
};

// The fields update_tag_definition replaces; absent fields stay as stored.
struct TagDefinitionChanges {
    std::optional<QString> new_name;
    std::optional<QString> color;
    std::optional<QString> icon;
    std::optional<int> display_order;
};

} // namespace korvane
