#pragma once

#include <vector>

// Raw-SQL helpers for the Store tests: they arrange rows without the operation under test and
// read back exactly what was written.

#include "core/database/store.h"

#include <QString>

namespace korvane::test {

// The first column of the first row of a query (0 when there is no row).
template <typename... Args>
qint64 scalar(Store& store, const std::string& sql_text, const Args&... args)
{
    Session s = store.session();
    SQLite::Statement stmt = s.query(sql_text, args...);
    return stmt.executeStep() ? stmt.getColumn(0).getInt64() : 0;
}

// Runs a statement and commits it.
template <typename... Args>
void execute(Store& store, const std::string& sql_text, const Args&... args)
{
    Session s = store.session();
    s.exec(sql_text, args...);
    s.commit();
}

inline qint64 insert_playlist(Store& store, const QString& name, bool archived = false)
{
    Session s = store.session();
    s.exec("INSERT INTO playlists (name, archived) VALUES (?, ?)", name, archived);
    const qint64 id = s.last_insert_id();
    s.commit();
    return id;
}

inline qint64 insert_entry(Store& store, qint64 playlist_id, const QString& item_type,
                           qint64 item_id, int position)
{
    Session s = store.session();
    s.exec("INSERT INTO playlist_items (playlist_id, item_type, item_id, position) "
           "VALUES (?, ?, ?, ?)",
           playlist_id, item_type, item_id, position);
    const qint64 id = s.last_insert_id();
    s.commit();
    return id;
}

// A web-link asset (no file name rules involved).
// One field of every record, in order: fields(store.playlist_items(id), &PlaylistItem::position).
template <typename Record, typename Field>
std::vector<Field> fields(const std::vector<Record>& records, Field Record::*field)
{
    std::vector<Field> values;
    values.reserve(records.size());
    for (const Record& record : records)
        values.push_back(record.*field);
    return values;
}

inline qint64 insert_link(Store& store, const QString& name)
{
    return store.add_asset(name, QStringLiteral("https://example.org/") + name)->id;
}

} // namespace korvane::test
