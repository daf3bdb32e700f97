#include "core/database/record_rows.h"

#include "core/database/sql.h"

namespace korvane::rows {

using sql::optional_int;
using sql::optional_text;
using sql::optional_timestamp;
using sql::text;

namespace {

// Practice time, tempo, subdivision, time signature and, where the table has it, timer mode,
// from column `c` on; `c` ends past them.
PracticeSettings read_settings(const SQLite::Statement& stmt, int& c, bool with_timer_mode)
{
    PracticeSettings settings;
    settings.practice_time = optional_int(stmt.getColumn(c++));
    settings.bpm = optional_int(stmt.getColumn(c++));
    settings.subdivision = optional_text(stmt.getColumn(c++));
    settings.time_signature = optional_text(stmt.getColumn(c++));
    if (with_timer_mode)
        settings.timer_mode = optional_text(stmt.getColumn(c++));
    return settings;
}

} // namespace

Asset read_asset(const SQLite::Statement& stmt, int first)
{
    int c = first;
    Asset asset;
    asset.id = stmt.getColumn(c++).getInt64();
    asset.name = text(stmt.getColumn(c++));
    asset.path = text(stmt.getColumn(c++));
    asset.kind = optional_text(stmt.getColumn(c++));
    asset.notes = optional_text(stmt.getColumn(c++));
    asset.created_at = optional_timestamp(stmt.getColumn(c++));
    asset.settings = read_settings(stmt, c, true);
    return asset;
}

Collection read_collection(const SQLite::Statement& stmt, int first)
{
    int c = first;
    Collection collection;
    collection.id = stmt.getColumn(c++).getInt64();
    collection.name = text(stmt.getColumn(c++));
    collection.notes = optional_text(stmt.getColumn(c++));
    collection.created_at = optional_timestamp(stmt.getColumn(c++));
    collection.settings = read_settings(stmt, c, true);
    return collection;
}

CollectionItem read_collection_item(const SQLite::Statement& stmt, int first)
{
    int c = first;
    CollectionItem item;
    item.id = stmt.getColumn(c++).getInt64();
    item.collection_id = stmt.getColumn(c++).getInt64();
    item.asset_id = stmt.getColumn(c++).getInt64();
    item.position = stmt.getColumn(c++).getInt();
    return item;
}

Playlist read_playlist(const SQLite::Statement& stmt, int first)
{
    int c = first;
    Playlist playlist;
    playlist.id = stmt.getColumn(c++).getInt64();
    playlist.name = text(stmt.getColumn(c++));
    playlist.description = optional_text(stmt.getColumn(c++));
    playlist.created_at = optional_timestamp(stmt.getColumn(c++));
    playlist.archived = stmt.getColumn(c++).getInt() != 0;
    playlist.archived_at = optional_timestamp(stmt.getColumn(c++));
    playlist.sort_order = optional_int(stmt.getColumn(c++));
    return playlist;
}

PlaylistItem read_playlist_item(const SQLite::Statement& stmt, int first)
{
    int c = first;
    PlaylistItem item;
    item.id = stmt.getColumn(c++).getInt64();
    item.playlist_id = stmt.getColumn(c++).getInt64();
    item.item_type = text(stmt.getColumn(c++));
    item.item_id = stmt.getColumn(c++).getInt64();
    item.position = stmt.getColumn(c++).getInt();
    item.notes = optional_text(stmt.getColumn(c++));
    item.settings = read_settings(stmt, c, false);
    return item;
}

WindowSnapshot read_window_snapshot(const SQLite::Statement& stmt, int first)
{
    int c = first;
    WindowSnapshot snapshot;
    snapshot.id = stmt.getColumn(c++).getInt64();
    snapshot.ref_type = text(stmt.getColumn(c++));
    snapshot.ref_id = stmt.getColumn(c++).getInt64();
    snapshot.snapshot_name = optional_text(stmt.getColumn(c++));
    snapshot.snapshot_data = text(stmt.getColumn(c++));
    snapshot.created_at = optional_timestamp(stmt.getColumn(c++));
    snapshot.updated_at = optional_timestamp(stmt.getColumn(c++));
    return snapshot;
}

AppLaunchIdentity read_app_launch_identity(const SQLite::Statement& stmt, int first)
{
    int c = first;
    AppLaunchIdentity identity;
    identity.id = stmt.getColumn(c++).getInt64();
    identity.configured_app_key = text(stmt.getColumn(c++));
    identity.identity_data = text(stmt.getColumn(c++));
    identity.created_at = optional_timestamp(stmt.getColumn(c++));
    identity.last_confirmed_at = optional_timestamp(stmt.getColumn(c++));
    return identity;
}

TagDefinition read_tag_definition(const SQLite::Statement& stmt, int first)
{
    int c = first;
    TagDefinition tag;
    tag.id = stmt.getColumn(c++).getInt64();
    tag.name = text(stmt.getColumn(c++));
    tag.color = optional_text(stmt.getColumn(c++));
    tag.icon = optional_text(stmt.getColumn(c++));
    tag.display_order = optional_int(stmt.getColumn(c++));
    tag.is_system = optional_int(stmt.getColumn(c++));
    tag.created_at = optional_timestamp(stmt.getColumn(c++));
    return tag;
}

} // namespace korvane::rows
