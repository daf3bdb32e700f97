#pragma once

#include "core/database/records.h"
#include "core/database/session.h"

#include <QStringList>

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Small helpers shared by the Store's operation files.
namespace korvane::store_support {

// Matches the usual driver's wait for a lock held by another connection.
inline constexpr int BUSY_TIMEOUT_MS = 5000;

// Every connection to a library writes the same way: enforced foreign keys, a rollback journal
// and a sync at every commit, so that a crash leaves the last committed state.
void prepare_connection(SQLite::Database& connection);

// "SELECT <columns> FROM <table> " followed by the rest of the statement.
inline std::string select_from(const char* columns, const char* table, const char* rest)
{
    return std::string("SELECT ") + columns + " FROM " + table + ' ' + rest;
}

// The first row of a statement read by `reader`, or no value.
template <typename Reader>
auto first_row(SQLite::Statement& stmt, Reader reader) -> std::optional<decltype(reader(stmt, 0))>
{
    if (!stmt.executeStep())
        return std::nullopt;
    return reader(stmt, 0);
}

// Every row of a statement read by `reader`.
template <typename Reader>
auto all_rows(SQLite::Statement& stmt, Reader reader) -> std::vector<decltype(reader(stmt, 0))>
{
    std::vector<decltype(reader(stmt, 0))> rows;
    while (stmt.executeStep())
        rows.push_back(reader(stmt, 0));
    return rows;
}

// Newest created_at first (records without one last), then the higher id first, as
// "ORDER BY created_at DESC, id DESC" orders them.
template <typename Record> void sort_newest_first(std::vector<Record>& records)
{
    std::vector<std::pair<qint64, size_t>> keys;
    keys.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& created = records[i].created_at;
        keys.emplace_back(
            created ? created->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), i);
    }
    std::sort(keys.begin(), keys.end(), [&records](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return records[a.second].id > records[b.second].id;
    });
    // Apply the order in place, one cycle of the permutation at a time: position i receives
    // the record that stood at keys[i].second.
    std::vector<bool> placed(records.size(), false);
    for (size_t first = 0; first < records.size(); ++first) {
        if (placed[first])
            continue;
        Record carried = std::move(records[first]);
        size_t position = first;
        while (true) {
            placed[position] = true;
            const size_t source = keys[position].second;
            if (source == first) {
                records[position] = std::move(carried);
                break;
            }
            records[position] = std::move(records[source]);
            position = source;
        }
    }
}

// The text of the first column of every row, sorted by the names folded to lower case.
QStringList names_sorted_case_folded(SQLite::Statement& stmt);

// Whether the number of a whole-row query is non-zero ("SELECT EXISTS(...)" or a count).
bool query_is_true(SQLite::Statement& stmt);

// Where practice settings live: a table of assets or collections, and the playlist entry type
// that points at its rows.
struct SettingsOwner {
    const char* table;
    const char* item_type;
};
inline constexpr SettingsOwner ASSETS{"assets", "asset"};
inline constexpr SettingsOwner COLLECTIONS{"collections", "collection"};

// Sets the owner's tempo and subdivision and those of every playlist entry pointing at it, in
// every playlist (archived ones included), also when the owner itself no longer exists.
void update_metronome_everywhere(Session& s, SettingsOwner owner, qint64 id, int bpm,
                                 const QString& subdivision);
// The same for the time signature.
void update_time_signature_everywhere(Session& s, SettingsOwner owner, qint64 id,
                                      const QString& time_signature);

// Adds a tag definition inside the caller's unit of work: the name lower-cased, is_system 0, and
// without an order one more than the largest (an empty table counting as 0).
TagDefinition insert_tag_definition(Session& s, const QString& name, const QString& color,
                                    const std::optional<QString>& icon,
                                    std::optional<int> display_order);

// The rows of one asset or collection with its tags and playlist entries (the database cascades to
// the memberships); false for an unknown id, which leaves everything as it was.
bool delete_asset_rows(Session& s, qint64 asset_id);
bool delete_collection_rows(Session& s, qint64 collection_id);

} // namespace korvane::store_support
