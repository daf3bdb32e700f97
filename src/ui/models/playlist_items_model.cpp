#include "ui/models/playlist_items_model.h"

#include "core/database/store.h"
#include "ui/models/library_tooltips.h"
#include "ui/models/standard_icons.h"

namespace korvane {

PlaylistItemsModel::PlaylistItemsModel(Store& store, std::optional<qint64> playlist_id,
                                       QObject* parent)
    : QAbstractListModel(parent)
    , store_(store)
    , playlist_id_(playlist_id)
{
    if (playlist_id_)
        refresh();
}

void PlaylistItemsModel::set_playlist(std::optional<qint64> playlist_id)
{
    beginResetModel();
    playlist_id_ = playlist_id;
    items_.clear();
    _clear_caches();
    endResetModel();
    if (playlist_id_)
        refresh();
}

void PlaylistItemsModel::refresh()
{
    if (!playlist_id_)
        return;
    beginResetModel();
    _clear_caches();
    try {
        items_ = store_.playlist_items(*playlist_id_);
    } catch (...) {
        items_.clear();
        endResetModel();
        throw;
    }
    endResetModel();
    if (!items_.empty())
        emit dataChanged(index(0), index(static_cast<int>(items_.size()) - 1), {Qt::DisplayRole});
}

void PlaylistItemsModel::_clear_caches()
{
    asset_tooltips_.clear();
    collection_tooltips_.clear();
}

std::optional<PlaylistItem> PlaylistItemsModel::item_at(int row) const
{
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return std::nullopt;
    return items_[row];
}

void PlaylistItemsModel::update_item_practice_time(int row, int minutes)
{
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return;
    items_[row].settings.practice_time = minutes;
    emit dataChanged(index(row), index(row), {Qt::DisplayRole});
}

int PlaylistItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant PlaylistItemsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PlaylistItem& item = items_[index.row()];
    switch (role) {
    case Qt::DisplayRole: {
        QString name = QStringLiteral("Unknown");
        if (item.asset)
            name = item.asset->name;
        else if (item.collection)
            name = item.collection->name;
        // The items view splits the text at the em dash.
        return QStringLiteral("%1. %2 \u2014 %3 min")
            .arg(QString::number(index.row() + 1), name,
                 QString::number(item.settings.practice_time.value_or(0)));
    }
    case Qt::DecorationRole:
        return item.item_type == QLatin1String("collection") ? standard_icons::folder()
                                                             : standard_icons::file();
    case Qt::ToolTipRole:
        return _tooltip(item);
    default:
        return {};
    }
}

QVariant PlaylistItemsModel::_tooltip(const PlaylistItem& item) const
{
    if (item.collection) {
        const qint64 id = item.collection->id;
        if (const auto cached = collection_tooltips_.constFind(id);
            cached != collection_tooltips_.cend())
            return *cached;
        const CollectionTooltip tooltip =
            _format_collection_tooltip(store_, id, item.collection->name);
        if (tooltip.complete)
            collection_tooltips_.insert(id, tooltip.text);
        return tooltip.text;
    }
    if (item.asset) {
        auto cached = asset_tooltips_.constFind(item.asset->id);
        if (cached == asset_tooltips_.cend())
            cached = asset_tooltips_.insert(
                item.asset->id, format_asset_tooltip(item.asset->kind, item.asset->path));
        return *cached;
    }
    return {};
}

} // namespace korvane
