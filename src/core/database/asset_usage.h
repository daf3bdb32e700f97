#pragma once

#include "core/database/records.h"

#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvane {

class Store;

// Where one asset is used, as get_asset_usage and get_asset_playlists_via_collections give it,
// with its kind (no value when the asset is gone).
struct AssetUsageDetails {
    std::optional<QString> kind;
    AssetUsage usage;
    QStringList playlists_via_collections;
};

// The usage of many assets in four queries instead of three per asset: the delete dialog shows it
// for every file it lists. Every requested id has an entry. Store errors reach the caller.
QHash<qint64, AssetUsageDetails> read_assets_usage(Store& store,
                                                   const std::vector<qint64>& asset_ids);

} // namespace korvane
