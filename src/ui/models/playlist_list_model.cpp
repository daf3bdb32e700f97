#include "ui/models/playlist_list_model.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "ui/models/drag_payloads.h"

#include <QMimeData>

#include <exception>

namespace korvane {

PlaylistListModel::PlaylistListModel(Store& store, bool archived, QObject* parent)
    : QAbstractListModel(parent)
    , store_(store)
    , archived_(archived)
{
    refresh();
}

void PlaylistListModel::refresh()
{
    beginResetModel();
    try {
        playlists_ = archived_ ? store_.list_archived_playlists() : store_.list_playlists();
    } catch (...) {
        playlists_.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

std::optional<Playlist> PlaylistListModel::playlist_at(int row) const
{
    if (row < 0 || row >= static_cast<int>(playlists_.size()))
        return std::nullopt;
    return playlists_[row];
}

int PlaylistListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(playlists_.size());
}

QVariant PlaylistListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return playlists_[index.row()].name;
}

// Rows are never drop targets, so a drop always lands in a gap between rows.
Qt::ItemFlags PlaylistListModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags defaults = QAbstractListModel::flags(index);
    return index.isValid() ? defaults | Qt::ItemIsDragEnabled : defaults | Qt::ItemIsDropEnabled;
}

Qt::DropActions PlaylistListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList PlaylistListModel::mimeTypes() const
{
    return {drag_payloads::PLAYLIST_ROW_MIME};
}

QMimeData* PlaylistListModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<qint64> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid())
            rows.push_back(index.row());
    }
    auto* data = new QMimeData;
    data->setData(drag_payloads::PLAYLIST_ROW_MIME, drag_payloads::encode_numbers(rows));
    return data;
}

bool PlaylistListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                     int /*column*/, const QModelIndex& /*parent*/)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (!data)
        return false;
    const auto rows = drag_payloads::read_numbers(*data, drag_payloads::PLAYLIST_ROW_MIME);
    if (!rows || rows->size() != 1)
        return false;
    const qint64 source = rows->front();
    const int count = static_cast<int>(playlists_.size());
    if (source < 0 || source >= count)
        return false;
    const int source_row = static_cast<int>(source);
    const int gap = row < 0 ? count : std::min(row, count);

    // Refuses the gaps just above and just below the row itself.
    if (!beginMoveRows({}, source_row, source_row, {}, gap))
        return false;
    Playlist moved = std::move(playlists_[source_row]);
    playlists_.erase(playlists_.begin() + source_row);
    playlists_.insert(playlists_.begin() + (gap < source_row ? gap : gap - 1), std::move(moved));

    // Stored before listeners hear of the move, so that they read the new order back.
    std::optional<QString> failure;
    try {
        _persist_order();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    endMoveRows();
    if (!failure)
        return true;

    // The list must not show an order that the library does not hold.
    try {
        refresh();
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("[KVA] Could not reload the playlists: %1")
                                   .arg(QString::fromUtf8(error.what())));
    }
    emit order_not_stored(*failure);
    return false;
}

void PlaylistListModel::_persist_order()
{
    std::vector<qint64> ids;
    ids.reserve(playlists_.size());
    for (const Playlist& playlist : playlists_)
        ids.push_back(playlist.id);
    store_.reorder_playlists(ids);
}

} // namespace korvane
