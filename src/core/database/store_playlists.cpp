#include "core/database/record_rows.h"
#include "core/database/store.h"
#include "core/database/store_support.h"
#include "core/errors.h"
#include "core/practice/effective_settings.h"

#include <algorithm>

namespace korvane {

using namespace store_support;

namespace {

const std::string SELECT_PLAYLIST_BY_ID =
    select_from(rows::PLAYLIST_COLUMNS, "playlists", "WHERE id = ?");

// An entry with the asset or collection it points at, read in the same row.
const std::string SELECT_ATTACHED_ITEMS =
    std::string("SELECT ") + rows::PLAYLIST_ITEM_COLUMNS + ", " + rows::ASSET_COLUMNS + ", " +
    rows::COLLECTION_COLUMNS +
    " FROM playlist_items"
    " LEFT JOIN assets ON playlist_items.item_type = 'asset'"
    " AND assets.id = playlist_items.item_id"
    " LEFT JOIN collections ON playlist_items.item_type = 'collection'"
    " AND collections.id = playlist_items.item_id ";

constexpr int ASSET_FIRST = rows::PLAYLIST_ITEM_COLUMN_COUNT;
constexpr int COLLECTION_FIRST = ASSET_FIRST + rows::ASSET_COLUMN_COUNT;

PlaylistItem read_attached_item(const SQLite::Statement& stmt)
{
    PlaylistItem item = rows::read_playlist_item(stmt);
    if (!stmt.getColumn(ASSET_FIRST).isNull())
        item.asset = rows::read_asset(stmt, ASSET_FIRST);
    if (!stmt.getColumn(COLLECTION_FIRST).isNull())
        item.collection = rows::read_collection(stmt, COLLECTION_FIRST);
    return item;
}

bool playlist_exists(Session& s, qint64 playlist_id)
{
    SQLite::Statement find =
        s.query("SELECT EXISTS (SELECT 1 FROM playlists WHERE id = ?)", playlist_id);
    return query_is_true(find);
}

// Gives every entry of every playlist the positions 0, 1, 2 ... in its current order. The order
// is worked out here from one plain read: asking SQLite to number the entries would sort every
// row of the table, and only the few entries whose position changes are written.
void renumber_all_playlists(Session& s)
{
    struct Entry {
        qint64 playlist_id;
        int position;
        qint64 id;
        auto operator<=>(const Entry&) const = default;
    };
    std::vector<Entry> entries;
    SQLite::Statement read = s.query("SELECT playlist_id, position, id FROM playlist_items");
    while (read.executeStep()) {
        entries.push_back({read.getColumn(0).getInt64(), read.getColumn(1).getInt(),
                           read.getColumn(2).getInt64()});
    }
    std::sort(entries.begin(), entries.end());

    SQLite::Statement update = s.query("UPDATE playlist_items SET position = ? WHERE id = ?");
    int next_position = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].playlist_id != entries[i - 1].playlist_id)
            next_position = 0;
        if (entries[i].position != next_position) {
            sql::bind_all(update, next_position, entries[i].id);
            update.exec();
            update.reset();
        }
        ++next_position;
    }
}

} // namespace

Playlist Store::create_playlist(const QString& name, const QString& description)
{
    Session s = session();
    s.exec("INSERT INTO playlists (name, description, archived) VALUES (?, ?, 0)",
           sql::stored_text(name, "name"), sql::stored_text(description, "description"));
    SQLite::Statement read = s.query(SELECT_PLAYLIST_BY_ID, s.last_insert_id());
    read.executeStep();
    Playlist created = rows::read_playlist(read);
    s.commit();
    return created;
}

bool Store::rename_playlist(qint64 playlist_id, const QString& new_name)
{
    const QString name = sql::stored_text(new_name, "name").trimmed();
    if (name.isEmpty())
        return false;
    Session s = session();
    if (!playlist_exists(s, playlist_id))
        return false;
    SQLite::Statement taken =
        s.query("SELECT EXISTS (SELECT 1 FROM playlists WHERE id <> ? AND lower(name) = ?)",
                playlist_id, name.toLower());
    if (query_is_true(taken))
        return false;
    s.exec("UPDATE playlists SET name = ? WHERE id = ?", name, playlist_id);
    s.commit();
    return true;
}

void Store::delete_playlist(qint64 playlist_id)
{
    Session s = session();
    s.exec("DELETE FROM playlist_items WHERE playlist_id = ?", playlist_id);
    s.exec("DELETE FROM playlists WHERE id = ?", playlist_id);
    s.commit();
}

std::vector<Playlist> Store::list_playlists()
{
    Session s = read_session();
    SQLite::Statement read =
        s.query(select_from(rows::PLAYLIST_COLUMNS, "playlists",
                            "WHERE archived = 0 ORDER BY sort_order IS NULL, sort_order, "
                            "created_at DESC, id DESC"));
    return all_rows(read, rows::read_playlist);
}

void Store::reorder_playlists(const std::vector<qint64>& playlist_ids)
{
    Session s = session();
    SQLite::Statement update = s.query("UPDATE playlists SET sort_order = ? WHERE id = ?");
    int order = 0;
    for (const qint64 playlist_id : playlist_ids) {
        sql::bind_all(update, order++, playlist_id);
        update.exec();
        update.reset();
    }
    s.commit();
}

std::vector<Playlist> Store::list_archived_playlists()
{
    Session s = read_session();
    SQLite::Statement read =
        s.query(select_from(rows::PLAYLIST_COLUMNS, "playlists",
                            "WHERE archived = 1 ORDER BY archived_at DESC, id DESC"));
    return all_rows(read, rows::read_playlist);
}

void Store::archive_playlist(qint64 playlist_id)
{
    Session s = session();
    s.exec("UPDATE playlists SET archived = 1, archived_at = CURRENT_TIMESTAMP WHERE id = ?",
           playlist_id);
    s.commit();
}

void Store::restore_playlist(qint64 playlist_id)
{
    Session s = session();
    s.exec("UPDATE playlists SET archived = 0, archived_at = NULL WHERE id = ?", playlist_id);
    s.commit();
}

std::optional<Playlist> Store::get_playlist(qint64 playlist_id)
{
    Session s = read_session();
    SQLite::Statement read = s.query(SELECT_PLAYLIST_BY_ID, playlist_id);
    return first_row(read, rows::read_playlist);
}

void Store::add_to_playlist(qint64 playlist_id, const std::vector<qint64>& ids,
                            const QString& item_type)
{
    const char* source_table = nullptr;
    if (item_type == u"asset")
        source_table = "assets";
    else if (item_type == u"collection")
        source_table = "collections";
    else
        return;

    Session s = session();
    if (!playlist_exists(s, playlist_id))
        throw ValueError(QStringLiteral("The playlist no longer exists."));
    SQLite::Statement last =
        s.query("SELECT COALESCE(MAX(position), -1) FROM playlist_items WHERE playlist_id = ?",
                playlist_id);
    last.executeStep();
    qint64 position = last.getColumn(0).getInt64();

    SQLite::Statement source =
        s.query(std::string("SELECT practice_time, default_bpm, metronome_subdivision FROM ") +
                source_table + " WHERE id = ?");
    SQLite::Statement insert =
        s.query("INSERT INTO playlist_items (playlist_id, item_type, item_id, position, "
                "practice_time, bpm, metronome_subdivision) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const qint64 id : ids) {
        int minutes = DEFAULT_PRACTICE_MINUTES;
        int bpm = DEFAULT_BPM;
        QString subdivision = DEFAULT_SUBDIVISION;
        sql::bind(source, 1, id);
        if (source.executeStep()) {
            minutes = sql::optional_int(source.getColumn(0)).value_or(minutes);
            bpm = sql::optional_int(source.getColumn(1)).value_or(bpm);
            const QString stored = sql::text(source.getColumn(2));
            if (!stored.isEmpty())
                subdivision = stored;
        }
        source.reset();
        position = sql::next_int(position, QStringLiteral("playlist"));
        sql::bind_all(insert, playlist_id, item_type, id, position, minutes, bpm, subdivision);
        insert.exec();
        insert.reset();
    }
    s.commit();
}

std::vector<PlaylistItem> Store::playlist_items(qint64 playlist_id)
{
    Session s = read_session();
    SQLite::Statement read =
        s.query(SELECT_ATTACHED_ITEMS + "WHERE playlist_items.playlist_id = ? "
                                        "ORDER BY playlist_items.position, playlist_items.id",
                playlist_id);
    std::vector<PlaylistItem> items;
    while (read.executeStep()) {
        PlaylistItem item = read_attached_item(read);
        // An entry without minutes of its own shows those of what it points at.
        if (!item.settings.practice_time)
            item.settings.practice_time = listed_practice_time(item);
        items.push_back(std::move(item));
    }
    return items;
}

void Store::delete_playlist_items(const std::vector<qint64>& item_ids)
{
    if (item_ids.empty())
        return;
    Session s = session();
    SQLite::Statement remove = s.query("DELETE FROM playlist_items WHERE id = ?");
    for (const qint64 item_id : item_ids) {
        sql::bind(remove, 1, item_id);
        remove.exec();
        remove.reset();
    }
    s.commit();
    renumber_all_playlists(s);
    s.commit();
}

std::optional<PlaylistItem> Store::get_playlist_item_by_id(qint64 item_id)
{
    Session s = read_session();
    SQLite::Statement read =
        s.query(SELECT_ATTACHED_ITEMS + "WHERE playlist_items.id = ?", item_id);
    if (!read.executeStep())
        return std::nullopt;
    return read_attached_item(read);
}

std::optional<PlaylistItem> Store::get_playlist_item(qint64 item_id)
{
    Session s = read_session();
    SQLite::Statement read = s.query(
        select_from(rows::PLAYLIST_ITEM_COLUMNS, "playlist_items", "WHERE id = ?"), item_id);
    return first_row(read, rows::read_playlist_item);
}

bool Store::reassign_playlist_item_asset(qint64 playlist_item_id, qint64 asset_id)
{
    Session s = session();
    SQLite::Statement asset =
        s.query("SELECT EXISTS (SELECT 1 FROM assets WHERE id = ?)", asset_id);
    if (!query_is_true(asset))
        return false;
    if (s.exec("UPDATE playlist_items SET item_id = ? WHERE id = ? AND item_type = 'asset'",
               asset_id, playlist_item_id) == 0)
        return false;
    s.commit();
    return true;
}

void Store::update_playlist_item_time(qint64 item_id, int minutes)
{
    Session s = session();
    s.exec("UPDATE playlist_items SET practice_time = ? WHERE id = ?", minutes, item_id);
    s.commit();
}

void Store::update_playlist_item_practice_time(qint64 playlist_item_id, int minutes)
{
    update_playlist_item_time(playlist_item_id, minutes);
}

void Store::update_playlist_item_notes(qint64 playlist_item_id, const QString& notes)
{
    Session s = session();
    s.exec("UPDATE playlist_items SET notes = ? WHERE id = ?", sql::stored_text(notes, "notes"),
           playlist_item_id);
    s.commit();
}

void Store::reorder_playlist_item(qint64 item_id, int new_pos)
{
    Session s = session();
    SQLite::Statement entries =
        s.query("SELECT id, position FROM playlist_items WHERE playlist_id = "
                "(SELECT playlist_id FROM playlist_items WHERE id = ?) ORDER BY position, id",
                item_id);
    std::vector<std::pair<qint64, int>> order; // id, stored position
    while (entries.executeStep())
        order.emplace_back(entries.getColumn(0).getInt64(), entries.getColumn(1).getInt());
    const auto moved = std::find_if(order.begin(), order.end(), [item_id](const auto& entry) {
        return entry.first == item_id;
    });
    if (moved == order.end())
        return;
    const auto entry = *moved;
    order.erase(moved);
    // The target counts places among the other entries.
    const auto index = std::clamp<qsizetype>(new_pos, 0, static_cast<qsizetype>(order.size()));
    order.insert(order.begin() + index, entry);

    SQLite::Statement update = s.query("UPDATE playlist_items SET position = ? WHERE id = ?");
    for (int position = 0; position < static_cast<int>(order.size()); ++position) {
        if (order[position].second == position)
            continue;
        sql::bind_all(update, position, order[position].first);
        update.exec();
        update.reset();
    }
    s.commit();
}

} // namespace korvane
