/*
 * Sets up SQLite connections and carries out the multi-table writes that have to keep playlist
 * entries in step with the rows they point at. The functions taking a Session only run statements
 * and leave the commit to the caller, so several of them can share one unit of work. A playlist
 * entry is matched by item type together with item id, because an asset and a collection may have
 * the same number.
 */
#include "core/database/store_support.h"

#include "core/database/sql.h"

#include <algorithm>

namespace korvane::store_support {

void prepare_connection(SQLite::Database& connection)
{
    connection.exec("PRAGMA foreign_keys=ON");
    connection.exec("PRAGMA synchronous=FULL");
    connection.exec("PRAGMA journal_mode=DELETE");
}

QStringList names_sorted_case_folded(SQLite::Statement& stmt)
{
    QStringList names;
    while (stmt.executeStep())
        names.append(sql::text(stmt.getColumn(0)));
    // The sort is stable, so names that differ only in case keep the order in which the query
    // returned them.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

bool query_is_true(SQLite::Statement& stmt)
{
    // A query without rows counts as false, and so does a NULL, which SQLite reads as 0.
    return stmt.executeStep() && stmt.getColumn(0).getInt64() != 0;
}

void update_metronome_everywhere(Session& s, SettingsOwner owner, qint64 id, int bpm,
                                 const QString& subdivision)
{
    // A table name cannot be a bound parameter, so it is joined into the text; the values stay
    // bound.
    s.exec(std::string("UPDATE ") + owner.table +
               " SET default_bpm = ?, metronome_subdivision = ? WHERE id = ?",
           bpm, subdivision, id);
    s.exec("UPDATE playlist_items SET bpm = ?, metronome_subdivision = ? "
           "WHERE item_type = ? AND item_id = ?",
           bpm, subdivision, owner.item_type, id);
}

void update_time_signature_everywhere(Session& s, SettingsOwner owner, qint64 id,
                                      const QString& time_signature)
{
    s.exec(std::string("UPDATE ") + owner.table + " SET time_signature = ? WHERE id = ?",
           time_signature, id);
    s.exec("UPDATE playlist_items SET time_signature = ? WHERE item_type = ? AND item_id = ?",
           time_signature, owner.item_type, id);
}

bool delete_asset_rows(Session& s, qint64 asset_id)
{
    // The row goes first so that an unknown id leaves everything as it was; the playlist entries
    // are ours to remove.
    if (s.exec("DELETE FROM assets WHERE id = ?", asset_id) == 0)
        return false;
    s.exec("DELETE FROM asset_tags WHERE asset_id = ?", asset_id);
    s.exec("DELETE FROM playlist_items WHERE item_type = 'asset' AND item_id = ?", asset_id);
    return true;
}

bool delete_collection_rows(Session& s, qint64 collection_id)
{
    if (s.exec("DELETE FROM collections WHERE id = ?", collection_id) == 0)
        return false;
    s.exec("DELETE FROM collection_tags WHERE collection_id = ?", collection_id);
    s.exec("DELETE FROM playlist_items WHERE item_type = 'collection' AND item_id = ?",
           collection_id);
    return true;
}

} // namespace korvane::store_support
