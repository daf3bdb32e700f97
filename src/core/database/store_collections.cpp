#include "core/database/record_rows.h"
#include "core/database/store.h"
#include "core/database/store_support.h"

#include <QSet>

namespace korvane {

using namespace store_support;

namespace {

const std::string SELECT_COLLECTION_BY_ID =
    select_from(rows::COLLECTION_COLUMNS, "collections", "WHERE id = ?");

// Appends members at the positions after `last_position`, skipping assets that are already
// members (also those appended earlier in the same call).
void append_members(Session& s, qint64 collection_id, const std::vector<qint64>& asset_ids,
                    qint64 last_position, QSet<qint64> members)
{
    SQLite::Statement insert = s.query(
        "INSERT INTO collection_items (collection_id, asset_id, position) VALUES (?, ?, ?)");
    for (const qint64 asset_id : asset_ids) {
        if (members.contains(asset_id))
            continue;
        members.insert(asset_id);
        last_position = sql::next_int(last_position, QStringLiteral("collection"));
        sql::bind_all(insert, collection_id, asset_id, last_position);
        insert.exec();
        insert.reset();
    }
}

} // namespace

Collection Store::create_collection(const QString& name, const std::vector<qint64>& asset_ids)
{
    const PracticeSettings defaults = default_practice_settings();
    Session s = session();
    s.exec("INSERT INTO collections (name, practice_time, default_bpm, metronome_subdivision, "
           "time_signature, timer_mode) VALUES (?, ?, ?, ?, ?, ?)",
           sql::stored_text(name, "name"), defaults.practice_time, defaults.bpm,
           defaults.subdivision, defaults.time_signature, defaults.timer_mode);
    const qint64 collection_id = s.last_insert_id();
    append_members(s, collection_id, asset_ids, -1, {});
    SQLite::Statement read = s.query(SELECT_COLLECTION_BY_ID, collection_id);
    read.executeStep();
    Collection created = rows::read_collection(read);
    s.commit();
    return created;
}

std::vector<Collection> Store::list_collections()
{
    Session s = read_session();
    SQLite::Statement read = s.query(
        select_from(rows::COLLECTION_COLUMNS, "collections", "ORDER BY created_at DESC, id DESC"));
    return all_rows(read, rows::read_collection);
}

std::optional<Collection> Store::get_collection_by_name(const QString& name)
{
    Session s = read_session();
    SQLite::Statement read =
        s.query(select_from(rows::COLLECTION_COLUMNS, "collections", "WHERE name = ?"), name);
    return first_row(read, rows::read_collection);
}

std::optional<Collection> Store::get_collection(qint64 collection_id)
{
    Session s = read_session();
    SQLite::Statement read = s.query(SELECT_COLLECTION_BY_ID, collection_id);
    return first_row(read, rows::read_collection);
}

std::vector<CollectionItem> Store::get_collection_items(qint64 collection_id)
{
    Session s = read_session();
    SQLite::Statement read = s.query(
        std::string("SELECT ") + rows::COLLECTION_ITEM_COLUMNS + ", " + rows::ASSET_COLUMNS +
            " FROM collection_items LEFT JOIN assets ON assets.id = "
            "collection_items.asset_id WHERE collection_items.collection_id = ? "
            "ORDER BY collection_items.position, collection_items.id",
        collection_id);
    std::vector<CollectionItem> items;
    while (read.executeStep()) {
        CollectionItem item = rows::read_collection_item(read);
        if (!read.getColumn(rows::COLLECTION_ITEM_COLUMN_COUNT).isNull())
            item.asset = rows::read_asset(read, rows::COLLECTION_ITEM_COLUMN_COUNT);
        items.push_back(std::move(item));
    }
    return items;
}

void Store::add_assets_to_collection(qint64 collection_id, const std::vector<qint64>& asset_ids)
{
    Session s = session();
    SQLite::Statement read = s.query(
        "SELECT asset_id, position FROM collection_items WHERE collection_id = ?", collection_id);
    QSet<qint64> members;
    qint64 last_position = -1;
    while (read.executeStep()) {
        members.insert(read.getColumn(0).getInt64());
        last_position = std::max<qint64>(last_position, read.getColumn(1).getInt64());
    }
    append_members(s, collection_id, asset_ids, last_position, std::move(members));
    s.commit();
}

void Store::remove_assets_from_collection(qint64 collection_id,
                                          const std::vector<qint64>& asset_ids)
{
    Session s = session();
    SQLite::Statement remove =
        s.query("DELETE FROM collection_items WHERE collection_id = ? AND asset_id = ?");
    for (const qint64 asset_id : asset_ids) {
        sql::bind_all(remove, collection_id, asset_id);
        remove.exec();
        remove.reset();
    }
    s.commit();
}

void Store::delete_collection(qint64 collection_id)
{
    Session s = session();
    if (store_support::delete_collection_rows(s, collection_id))
        s.commit();
}

LibraryDeletion Store::delete_library_items(const std::vector<qint64>& asset_ids,
                                            const std::vector<qint64>& collection_ids)
{
    Session s = session();
    LibraryDeletion result;
    // A savepoint per item: a failing statement takes back only that item's own rows.
    const auto delete_one = [&](qint64 id, bool is_collection) {
        s.exec("SAVEPOINT library_item");
        try {
            is_collection ? delete_collection_rows(s, id) : delete_asset_rows(s, id);
        } catch (const SQLite::Exception& error) {
            s.exec("ROLLBACK TO library_item");
            s.exec("RELEASE library_item");
            result.failures.push_back({id, is_collection, QString::fromUtf8(error.what())});
            return;
        }
        s.exec("RELEASE library_item");
        ++result.deleted;
    };
    for (const qint64 id : asset_ids)
        delete_one(id, false);
    for (const qint64 id : collection_ids)
        delete_one(id, true);
    s.commit();
    return result;
}

QStringList Store::get_collection_playlists(qint64 collection_id)
{
    Session s = read_session();
    SQLite::Statement playlists =
        s.query("SELECT DISTINCT playlists.name FROM playlists "
                "JOIN playlist_items ON playlist_items.playlist_id = playlists.id "
                "WHERE playlist_items.item_type = 'collection' AND playlist_items.item_id = ? "
                "AND playlists.archived = 0",
                collection_id);
    return names_sorted_case_folded(playlists);
}

QHash<qint64, int> Store::collection_member_counts()
{
    Session s = read_session();
    SQLite::Statement read =
        s.query("SELECT collection_id, COUNT(*) FROM collection_items GROUP BY collection_id");
    QHash<qint64, int> counts;
    while (read.executeStep())
        counts.insert(read.getColumn(0).getInt64(), read.getColumn(1).getInt());
    return counts;
}

std::vector<CollectionMemberPath> Store::collection_member_paths()
{
    Session s = read_session();
    SQLite::Statement read =
        s.query("SELECT collection_items.collection_id, assets.path, assets.kind "
                "FROM collection_items JOIN assets ON assets.id = collection_items.asset_id");
    std::vector<CollectionMemberPath> members;
    while (read.executeStep()) {
        members.push_back({read.getColumn(0).getInt64(), sql::text(read.getColumn(1)),
                           sql::optional_text(read.getColumn(2))});
    }
    return members;
}

void Store::update_collection_practice_time(qint64 collection_id, int minutes)
{
    Session s = session();
    s.exec("UPDATE collections SET practice_time = ? WHERE id = ?", minutes, collection_id);
    s.commit();
}

void Store::update_collection_metronome(qint64 collection_id, int bpm, const QString& subdivision)
{
    Session s = session();
    store_support::update_metronome_everywhere(s, store_support::COLLECTIONS, collection_id, bpm,
                                               sql::stored_text(subdivision, "subdivision"));
    s.commit();
}

void Store::update_collection_notes(qint64 collection_id, const QString& notes)
{
    Session s = session();
    s.exec("UPDATE collections SET notes = ? WHERE id = ?", sql::stored_text(notes, "notes"),
           collection_id);
    s.commit();
}

void Store::update_collection_time_signature(qint64 collection_id, const QString& time_signature)
{
    Session s = session();
    store_support::update_time_signature_everywhere(
        s, store_support::COLLECTIONS, collection_id,
        sql::stored_text(time_signature, "time signature"));
    s.commit();
}

void Store::update_collection_timer_mode(qint64 collection_id, const QString& timer_mode)
{
    _update_timer_mode("collections", collection_id, timer_mode);
}

} // namespace korvane
