#pragma once

#include "core/database/records.h"

#include <SQLiteCpp/Statement.h>

// Column lists and row readers for each record. A reader takes the current row of a statement
// whose select list starts, at `first`, with the record's column list.
namespace korvane::rows {

inline constexpr char ASSET_COLUMNS[] =
    "assets.id, assets.name, assets.path, assets.kind, assets.notes, assets.created_at, "
    "assets.practice_time, assets.default_bpm, assets.metronome_subdivision, "
    "assets.time_signature, assets.timer_mode";
inline constexpr int ASSET_COLUMN_COUNT = 11;

inline constexpr char COLLECTION_COLUMNS[] =
    "collections.id, collections.name, collections.notes, collections.created_at, "
    "collections.practice_time, collections.default_bpm, collections.metronome_subdivision, "
    "collections.time_signature, collections.timer_mode";
inline constexpr int COLLECTION_COLUMN_COUNT = 9;

inline constexpr char COLLECTION_ITEM_COLUMNS[] =
    "collection_items.id, collection_items.collection_id, collection_items.asset_id, "
    "collection_items.position";
inline constexpr int COLLECTION_ITEM_COLUMN_COUNT = 4;

inline constexpr char PLAYLIST_COLUMNS[] =
    "playlists.id, playlists.name, playlists.description, playlists.created_at, "
    "playlists.archived, playlists.archived_at, playlists.sort_order";
inline constexpr int PLAYLIST_COLUMN_COUNT = 7;

inline constexpr char PLAYLIST_ITEM_COLUMNS[] =
    "playlist_items.id, playlist_items.playlist_id, playlist_items.item_type, "
    "playlist_items.item_id, playlist_items.position, playlist_items.notes, "
    "playlist_items.practice_time, playlist_items.bpm, playlist_items.metronome_subdivision, "
    "playlist_items.time_signature";
inline constexpr int PLAYLIST_ITEM_COLUMN_COUNT = 10;

inline constexpr char WINDOW_SNAPSHOT_COLUMNS[] =
    "window_snapshots.id, window_snapshots.ref_type, window_snapshots.ref_id, "
    "window_snapshots.snapshot_name, window_snapshots.snapshot_data, "
    "window_snapshots.created_at, window_snapshots.updated_at";

inline constexpr char APP_LAUNCH_IDENTITY_COLUMNS[] =
    "app_launch_identity.id, app_launch_identity.configured_app_key, "
    "app_launch_identity.identity_data, app_launch_identity.created_at, "
    "app_launch_identity.last_confirmed_at";

inline constexpr char TAG_DEFINITION_COLUMNS[] =
    "tag_definitions.id, tag_definitions.name, tag_definitions.color, tag_definitions.icon, "
    "tag_definitions.display_order, tag_definitions.is_system, tag_definitions.created_at";

Asset read_asset(const SQLite::Statement& stmt, int first = 0);
Collection read_collection(const SQLite::Statement& stmt, int first = 0);
CollectionItem read_collection_item(const SQLite::Statement& stmt, int first = 0);
Playlist read_playlist(const SQLite::Statement& stmt, int first = 0);
PlaylistItem read_playlist_item(const SQLite::Statement& stmt, int first = 0);
WindowSnapshot read_window_snapshot(const SQLite::Statement& stmt, int first = 0);
AppLaunchIdentity read_app_launch_identity(const SQLite::Statement& stmt, int first = 0);
TagDefinition read_tag_definition(const SQLite::Statement& stmt, int first = 0);

} // namespace korvane::rows
