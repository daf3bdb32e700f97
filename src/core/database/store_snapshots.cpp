#include "core/database/record_rows.h"
#include "core/database/store.h"
#include "core/database/store_support.h"
#include "core/database/window_records.h"
#include "core/json_text.h"
#include "core/utils/paths.h"

#include <QSet>

namespace korvane {

using namespace store_support;

namespace {

// Rows without a name match only a key without a name: `IS` compares NULL with NULL. Several
// rows under one key are possible (there is no uniqueness); the oldest one counts.
const std::string SELECT_SNAPSHOT_BY_KEY =
    select_from(rows::WINDOW_SNAPSHOT_COLUMNS, "window_snapshots",
                "WHERE ref_type = ? AND ref_id = ? AND snapshot_name IS ? ORDER BY id LIMIT 1");

// The collections with at least one member file whose extension is `extension`.
QSet<qint64> collections_holding(Session& s, const QString& extension)
{
    SQLite::Statement members =
        s.query("SELECT collection_items.collection_id, assets.path FROM collection_items "
                "JOIN assets ON assets.id = collection_items.asset_id "
                "WHERE collection_items.collection_id IN "
                "(SELECT ref_id FROM window_snapshots WHERE ref_type = 'collection')");
    QSet<qint64> holding;
    while (members.executeStep()) {
        if (path_extension(sql::text(members.getColumn(1))) == extension)
            holding.insert(members.getColumn(0).getInt64());
    }
    return holding;
}

} // namespace

WindowSnapshot Store::save_window_snapshot(const QString& ref_type, qint64 ref_id,
                                           const QString& snapshot_data,
                                           const std::optional<QString>& snapshot_name)
{
    Session s = session();
    SQLite::Statement find = s.query(
        "SELECT id FROM window_snapshots WHERE ref_type = ? AND ref_id = ? AND snapshot_name IS ? "
        "ORDER BY id LIMIT 1",
        ref_type, ref_id, snapshot_name);
    qint64 id = 0;
    if (find.executeStep()) {
        id = find.getColumn(0).getInt64();
        s.exec("UPDATE window_snapshots SET snapshot_data = ?, updated_at = CURRENT_TIMESTAMP "
               "WHERE id = ?",
               sql::stored_text(snapshot_data, "snapshot data"), id);
    } else {
        s.exec("INSERT INTO window_snapshots (ref_type, ref_id, snapshot_name, snapshot_data) "
               "VALUES (?, ?, ?, ?)",
               ref_type, ref_id, sql::stored_text(snapshot_name, "snapshot name"),
               sql::stored_text(snapshot_data, "snapshot data"));
        id = s.last_insert_id();
    }
    SQLite::Statement read =
        s.query(select_from(rows::WINDOW_SNAPSHOT_COLUMNS, "window_snapshots", "WHERE id = ?"), id);
    read.executeStep();
    WindowSnapshot saved = rows::read_window_snapshot(read);
    s.commit();
    return saved;
}

std::optional<WindowSnapshot>
Store::get_window_snapshot(const QString& ref_type, qint64 ref_id,
                           const std::optional<QString>& snapshot_name)
{
    Session s = read_session();
    SQLite::Statement read = s.query(SELECT_SNAPSHOT_BY_KEY, ref_type, ref_id, snapshot_name);
    return first_row(read, rows::read_window_snapshot);
}

void Store::delete_window_snapshot(const QString& ref_type, qint64 ref_id,
                                   const std::optional<QString>& snapshot_name)
{
    Session s = session();
    s.exec("DELETE FROM window_snapshots WHERE id = (SELECT id FROM window_snapshots "
           "WHERE ref_type = ? AND ref_id = ? AND snapshot_name IS ? ORDER BY id LIMIT 1)",
           ref_type, ref_id, snapshot_name);
    s.commit();
}

std::optional<nlohmann::ordered_json> Store::get_app_identity(const QString& configured_app_key)
{
    Session s = read_session();
    SQLite::Statement read =
        s.query("SELECT identity_data FROM app_launch_identity WHERE configured_app_key = ?",
                configured_app_key);
    if (!read.executeStep())
        return std::nullopt;
    return parse_stored_json(sql::text(read.getColumn(0)));
}

void Store::save_app_identity(const QString& configured_app_key,
                              const nlohmann::ordered_json& identity_data)
{
    sql::stored_text(configured_app_key, "application key");
    const QString text = to_stored_json(identity_data);
    Session s = session();
    const int updated = s.exec("UPDATE app_launch_identity SET identity_data = ?, "
                               "last_confirmed_at = CURRENT_TIMESTAMP WHERE configured_app_key = ?",
                               text, configured_app_key);
    if (updated == 0) {
        s.exec("INSERT INTO app_launch_identity (configured_app_key, identity_data) VALUES (?, ?)",
               configured_app_key, text);
    }
    s.commit();
}

int Store::rename_app_in_snapshots(const QString& old_app, const QString& new_app,
                                   const QString& extension)
{
    const QString wanted = extension.toLower();
    sql::stored_text(new_app, "application name");

    Session s = session();
    const QSet<qint64> collections = collections_holding(s, wanted);
    // Asset rows carry their file's path; rows of deleted assets come with none and are skipped.
    SQLite::Statement snapshots = s.query(
        "SELECT window_snapshots.id, window_snapshots.ref_type, window_snapshots.ref_id, "
        "window_snapshots.snapshot_data, assets.path FROM window_snapshots "
        "LEFT JOIN assets ON window_snapshots.ref_type = 'asset' "
        "AND assets.id = window_snapshots.ref_id "
        "WHERE window_snapshots.ref_type IN ('asset', 'collection') ORDER BY window_snapshots.id");
    SQLite::Statement update =
        s.query("UPDATE window_snapshots SET snapshot_data = ?, updated_at = CURRENT_TIMESTAMP "
                "WHERE id = ?");
    int changed_rows = 0;
    while (snapshots.executeStep()) {
        const bool is_asset = sql::text(snapshots.getColumn(1)) == u"asset";
        const bool qualifies = is_asset
                                   ? !snapshots.getColumn(4).isNull() &&
                                         path_extension(sql::text(snapshots.getColumn(4))) == wanted
                                   : collections.contains(snapshots.getColumn(2).getInt64());
        if (!qualifies)
            continue;
        nlohmann::ordered_json layout;
        try {
            layout = parse_stored_json(snapshots.getColumn(3).getString());
        } catch (const nlohmann::ordered_json::parse_error&) {
            continue; // unreadable layouts are left as they are
        }
        if (!rename_app_in_layout(layout, old_app, new_app))
            continue;
        sql::bind_all(update, to_stored_json(layout), snapshots.getColumn(0).getInt64());
        update.exec();
        update.reset();
        ++changed_rows;
    }
    if (changed_rows > 0)
        s.commit();
    return changed_rows;
}

} // namespace korvane
