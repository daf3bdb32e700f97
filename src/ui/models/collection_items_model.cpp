#include "ui/models/collection_items_model.h"

#include "core/database/store.h"
#include "ui/models/library_tooltips.h"
#include "ui/models/standard_icons.h"

namespace korvane {

CollectionItemsModel::CollectionItemsModel(Store& store, std::optional<qint64> collection_id,
                                           QObject* parent)
    : QAbstractListModel(parent)
    , store_(store)
    , collection_id_(collection_id)
{
    if (collection_id_)
        refresh();
}

void CollectionItemsModel::set_collection(std::optional<qint64> collection_id)
{
    beginResetModel();
    collection_id_ = collection_id;
    items_.clear();
    endResetModel();
    if (collection_id_)
        refresh();
}

void CollectionItemsModel::refresh()
{
    if (!collection_id_)
        return;
    beginResetModel();
    try {
        items_ = store_.get_collection_items(*collection_id_);
    } catch (...) {
        items_.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

std::optional<CollectionItem> CollectionItemsModel::item_at(int row) const
{
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return std::nullopt;
    return items_[row];
}

void CollectionItemsModel::add_assets(const std::vector<qint64>& asset_ids)
{
    if (!collection_id_)
        return;
    store_.add_assets_to_collection(*collection_id_, asset_ids);
    refresh();
}

void CollectionItemsModel::remove_items(const std::vector<int>& rows)
{
    if (!collection_id_)
        return;
    std::vector<qint64> asset_ids;
    for (const int row : rows) {
        if (row >= 0 && row < static_cast<int>(items_.size()))
            asset_ids.push_back(items_[row].asset_id);
    }
    if (asset_ids.empty())
        return;
    store_.remove_assets_from_collection(*collection_id_, asset_ids);
    refresh();
}

int CollectionItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant CollectionItemsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CollectionItem& item = items_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("%1. %2").arg(QString::number(index.row() + 1),
                                            item.asset ? item.asset->name
                                                       : QStringLiteral("Unknown"));
    case Qt::DecorationRole:
        return standard_icons::file();
    case Qt::ToolTipRole:
        return item.asset ? format_asset_tooltip(item.asset->kind, item.asset->path)
                          : QStringLiteral("Unknown asset");
    default:
        return {};
    }
}

} // namespace korvane
