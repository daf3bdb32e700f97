#include "core/database/asset_usage.h"

#include "core/database/sql.h"
#include "core/database/store.h"

#include <algorithm>

namespace korvane {

namespace {

// Each (asset id, name) row into the asset's list, each name once.
template <typename ListOf>
void collect_names(SQLite::Statement& stmt, QHash<qint64, AssetUsageDetails>& details,
                   ListOf list_of)
{
    while (stmt.executeStep()) {
        QStringList& names = list_of(details[stmt.getColumn(0).getInt64()]);
        const QString name = sql::text(stmt.getColumn(1));
        if (!names.contains(name))
            names << name;
    }
}

void sort_case_folded(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
}

} // namespace

QHash<qint64, AssetUsageDetails> read_assets_usage(Store& store,
                                                   const std::vector<qint64>& asset_ids)
{
    QHash<qint64, AssetUsageDetails> details;
    QStringList numbers;
    for (const qint64 id : asset_ids) {
        details[id];
        numbers << QString::number(id);
    }
    // The ids travel as one JSON array, whatever their number.
    const QString ids = u'[' + numbers.join(u',') + u']';
    const std::string in_ids = " IN (SELECT value FROM json_each(?))";
    Session s = store.read_session();

    SQLite::Statement kinds = s.query("SELECT id, kind FROM assets WHERE id" + in_ids, ids);
    while (kinds.executeStep())
        details[kinds.getColumn(0).getInt64()].kind = sql::text(kinds.getColumn(1));

    SQLite::Statement collections =
        s.query("SELECT collection_items.asset_id, collections.name FROM collections "
                "JOIN collection_items ON collection_items.collection_id = collections.id "
                "WHERE collection_items.asset_id" +
                    in_ids,
                ids);
    collect_names(collections, details,
                  [](AssetUsageDetails& entry) -> QStringList& { return entry.usage.collections; });

    SQLite::Statement playlists =
        s.query("SELECT playlist_items.item_id, playlists.name FROM playlists "
                "JOIN playlist_items ON playlist_items.playlist_id = playlists.id "
                "WHERE playlist_items.item_type = 'asset' AND playlists.archived = 0 "
                "AND playlist_items.item_id" +
                    in_ids,
                ids);
    collect_names(playlists, details,
                  [](AssetUsageDetails& entry) -> QStringList& { return entry.usage.playlists; });

    SQLite::Statement via =
        s.query("SELECT collection_items.asset_id, playlists.name FROM playlists "
                "JOIN playlist_items ON playlist_items.playlist_id = playlists.id "
                "AND playlist_items.item_type = 'collection' "
                "JOIN collection_items ON collection_items.collection_id = playlist_items.item_id "
                "WHERE playlists.archived = 0 AND collection_items.asset_id" +
                    in_ids,
                ids);
    collect_names(via, details, [](AssetUsageDetails& entry) -> QStringList& {
        return entry.playlists_via_collections;
    });

    for (AssetUsageDetails& entry : details) {
        sort_case_folded(entry.usage.collections);
        sort_case_folded(entry.usage.playlists);
        sort_case_folded(entry.playlists_via_collections);
    }
    return details;
}

} // namespace korvane
