#include "core/database/record_rows.h"
#include "core/database/store.h"
#include "core/database/store_support.h"
#include "core/errors.h"
#include "core/utils/kinds.h"
#include "core/utils/paths.h"

#include <sqlite3.h>

#include <QHash>

namespace korvane {

using namespace store_support;

namespace {

const std::string SELECT_ASSET_BY_ID = select_from(rows::ASSET_COLUMNS, "assets", "WHERE id = ?");

std::optional<Asset> read_asset_by_id(Session& s, qint64 asset_id)
{
    SQLite::Statement read = s.query(SELECT_ASSET_BY_ID, asset_id);
    return first_row(read, rows::read_asset);
}

} // namespace

std::vector<Asset> Store::add_assets(const QStringList& paths)
{
    Session s = session();
    // The UNIQUE path turns a file already in the library, or one seen earlier in this list,
    // into an insert that changes nothing.
    SQLite::Statement insert =
        s.query("INSERT INTO assets (name, path, kind, practice_time, default_bpm, "
                "metronome_subdivision, time_signature, timer_mode) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (path) DO NOTHING");
    const PracticeSettings defaults = default_practice_settings();
    std::vector<Asset> added;
    for (const QString& path : paths) {
        Asset asset;
        asset.path = make_absolute(sql::stored_text(path, "path"));
        asset.name = path_stem(asset.path);
        asset.kind = detect_kind(asset.path);
        asset.settings = defaults;
        sql::bind_all(insert, asset.name, asset.path, asset.kind, defaults.practice_time,
                      defaults.bpm, defaults.subdivision, defaults.time_signature,
                      defaults.timer_mode);
        const bool inserted = insert.exec() > 0;
        insert.reset();
        if (inserted) {
            asset.id = s.last_insert_id();
            added.push_back(std::move(asset));
        }
    }
    if (!added.empty()) {
        // The creation times come from the database's clock; new rows take ids above all others.
        QHash<qint64, Asset*> by_id;
        for (Asset& asset : added)
            by_id.insert(asset.id, &asset);
        SQLite::Statement created =
            s.query("SELECT id, created_at FROM assets WHERE id >= ?", added.front().id);
        while (created.executeStep()) {
            if (Asset* asset = by_id.value(created.getColumn(0).getInt64()))
                asset->created_at = sql::optional_timestamp(created.getColumn(1));
        }
    }
    s.commit();
    return added;
}

std::optional<Asset> Store::add_asset(const QString& name, const QString& path, const QString& kind,
                                      const QString& notes)
{
    const PracticeSettings defaults = default_practice_settings();
    Session s = session();
    SQLite::Statement insert = s.query(
        std::string("INSERT INTO assets (name, path, kind, notes, practice_time, default_bpm, "
                    "metronome_subdivision, time_signature, timer_mode) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (path) DO NOTHING "
                    "RETURNING ") +
            rows::ASSET_COLUMNS,
        sql::stored_text(name, "name"), sql::stored_text(path, "path"),
        sql::stored_text(kind, "kind"), sql::stored_text(notes, "notes"), defaults.practice_time,
        defaults.bpm, defaults.subdivision, defaults.time_signature, defaults.timer_mode);
    std::optional<Asset> added = first_row(insert, rows::read_asset);
    insert.reset();
    if (added)
        s.commit();
    return added;
}

std::vector<qint64> Store::get_assets_by_paths(const QStringList& paths)
{
    Session s = read_session();
    SQLite::Statement find = s.query("SELECT id FROM assets WHERE path = ?");
    std::vector<qint64> ids;
    for (const QString& path : paths) {
        sql::bind(find, 1, make_absolute(path));
        if (find.executeStep())
            ids.push_back(find.getColumn(0).getInt64());
        find.reset();
    }
    return ids;
}

std::vector<Asset> Store::list_assets()
{
    Session s = read_session();
    // Read in table order and sort the records here: with no index on created_at, SQLite would
    // sort whole rows, and a large library spills that sort to temporary files.
    SQLite::Statement read = s.query(select_from(rows::ASSET_COLUMNS, "assets", ""));
    std::vector<Asset> assets = all_rows(read, rows::read_asset);
    sort_newest_first(assets);
    return assets;
}

int Store::count_assets()
{
    Session s = read_session();
    SQLite::Statement count = s.query("SELECT COUNT(*) FROM assets");
    count.executeStep();
    return count.getColumn(0).getInt();
}

std::optional<Asset> Store::get_asset(qint64 asset_id)
{
    Session s = read_session();
    return read_asset_by_id(s, asset_id);
}

std::optional<Asset> Store::get_asset_by_path(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    Session s = read_session();
    SQLite::Statement read =
        s.query(select_from(rows::ASSET_COLUMNS, "assets", "WHERE path = ?"), trimmed);
    return first_row(read, rows::read_asset);
}

void Store::update_practice_time(qint64 asset_id, int minutes)
{
    Session s = session();
    s.exec("UPDATE assets SET practice_time = ? WHERE id = ?", minutes, asset_id);
    s.commit();
}

void Store::update_asset_notes(qint64 asset_id, const QString& notes)
{
    Session s = session();
    s.exec("UPDATE assets SET notes = ? WHERE id = ?", sql::stored_text(notes, "notes"), asset_id);
    s.commit();
}

void Store::update_asset_url(qint64 asset_id, const QString& new_url)
{
    Session s = session();
    const std::optional<Asset> asset = read_asset_by_id(s, asset_id);
    if (!asset)
        return;
    const QString url = sql::stored_text(new_url, "URL").trimmed();
    if (url.isEmpty() || url == asset->path)
        return;
    SQLite::Statement clash =
        s.query("SELECT name FROM assets WHERE path = ? AND id <> ? LIMIT 1", url, asset_id);
    if (clash.executeStep()) {
        throw ValueError(QStringLiteral("URL already exists in library as '%1'.")
                             .arg(sql::text(clash.getColumn(0))));
    }
    try {
        s.exec("UPDATE assets SET path = ? WHERE id = ?", url, asset_id);
        s.commit();
    } catch (const SQLite::Exception& error) {
        if (error.getExtendedErrorCode() == SQLITE_CONSTRAINT_UNIQUE)
            throw ValueError(QStringLiteral("URL already exists in library."));
        throw;
    }
}

void Store::delete_asset(qint64 asset_id)
{
    Session s = session();
    if (store_support::delete_asset_rows(s, asset_id))
        s.commit();
}

AssetUsage Store::get_asset_usage(qint64 asset_id)
{
    Session s = read_session();
    AssetUsage usage;
    SQLite::Statement collections =
        s.query("SELECT DISTINCT collections.name FROM collections "
                "JOIN collection_items ON collection_items.collection_id = collections.id "
                "WHERE collection_items.asset_id = ?",
                asset_id);
    usage.collections = names_sorted_case_folded(collections);
    SQLite::Statement playlists =
        s.query("SELECT DISTINCT playlists.name FROM playlists "
                "JOIN playlist_items ON playlist_items.playlist_id = playlists.id "
                "WHERE playlist_items.item_type = 'asset' AND playlist_items.item_id = ? "
                "AND playlists.archived = 0",
                asset_id);
    usage.playlists = names_sorted_case_folded(playlists);
    return usage;
}

QStringList Store::get_asset_playlists_via_collections(qint64 asset_id)
{
    Session s = read_session();
    SQLite::Statement playlists =
        s.query("SELECT DISTINCT playlists.name FROM playlists "
                "JOIN playlist_items ON playlist_items.playlist_id = playlists.id "
                "AND playlist_items.item_type = 'collection' "
                "JOIN collection_items ON collection_items.collection_id = playlist_items.item_id "
                "WHERE collection_items.asset_id = ? AND playlists.archived = 0",
                asset_id);
    return names_sorted_case_folded(playlists);
}

void Store::update_metronome_everywhere(qint64 asset_id, int bpm, const QString& subdivision)
{
    Session s = session();
    store_support::update_metronome_everywhere(s, store_support::ASSETS, asset_id, bpm,
                                               sql::stored_text(subdivision, "subdivision"));
    s.commit();
}

void Store::update_asset_time_signature(qint64 asset_id, const QString& time_signature)
{
    Session s = session();
    store_support::update_time_signature_everywhere(
        s, store_support::ASSETS, asset_id, sql::stored_text(time_signature, "time signature"));
    s.commit();
}

void Store::update_asset_timer_mode(qint64 asset_id, const QString& timer_mode)
{
    _update_timer_mode("assets", asset_id, timer_mode);
}

} // namespace korvane
