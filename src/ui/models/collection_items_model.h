#pragma once

#include "core/database/records.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace korvane {

class Store;

// The members of one collection, in position order, each with its asset attached.
class CollectionItemsModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit CollectionItemsModel(Store& store, std::optional<qint64> collection_id = std::nullopt,
                                  QObject* parent = nullptr);

    void set_collection(std::optional<qint64> collection_id);
    void refresh();

    std::optional<qint64> collection_id() const { return collection_id_; }
    std::optional<CollectionItem> item_at(int row) const;
    const std::vector<CollectionItem>& items() const { return items_; }

    // Appends the assets that are not members yet.
    void add_assets(const std::vector<qint64>& asset_ids);
    // Removes the members at those rows; rows beyond the list are skipped.
    void remove_items(const std::vector<int>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    Store& store_;
    std::optional<qint64> collection_id_;
    std::vector<CollectionItem> items_;
};

} // namespace korvane
