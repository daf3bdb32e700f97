#pragma once

#include "core/database/records.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace korvane {

class Store;

// The playlists of the library window (or, when archived, of the archive window). Dragging a
// playlist into another gap reorders the list and stores the new order at once.
class PlaylistListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit PlaylistListModel(Store& store, bool archived = false, QObject* parent = nullptr);

    void refresh();

    std::optional<Playlist> playlist_at(int row) const;
    const std::vector<Playlist>& playlists() const { return playlists_; }
    bool archived() const { return archived_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // A dropped playlist's new order could not be stored; the list shows the stored order again.
    void order_not_stored(const QString& error);

private:
    void _persist_order();

    Store& store_;
    const bool archived_;
    std::vector<Playlist> playlists_;
};

} // namespace korvane
