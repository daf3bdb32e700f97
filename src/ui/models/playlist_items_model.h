#pragma once

#include "core/database/records.h"

#include <QAbstractListModel>
#include <QHash>

#include <optional>
#include <vector>

namespace korvane {

class Store;

// The entries of one playlist as the store lists them: in position order, each with its asset or
// collection attached and its practice time filled in from them where it has none of its own.
class PlaylistItemsModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit PlaylistItemsModel(Store& store, std::optional<qint64> playlist_id = std::nullopt,
                                QObject* parent = nullptr);

    void set_playlist(std::optional<qint64> playlist_id);
    void refresh();

    std::optional<qint64> playlist_id() const { return playlist_id_; }
    std::optional<PlaylistItem> item_at(int row) const;
    const std::vector<PlaylistItem>& items() const { return items_; }

    // Mirrors a practice time just stored for the entry at `row`, without a fresh listing.
    void update_item_practice_time(int row, int minutes);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void _clear_caches();
    QVariant _tooltip(const PlaylistItem& item) const;

    Store& store_;
    std::optional<qint64> playlist_id_;
    std::vector<PlaylistItem> items_;
    mutable QHash<qint64, QString> asset_tooltips_;
    mutable QHash<qint64, QString> collection_tooltips_;
};

} // namespace korvane
