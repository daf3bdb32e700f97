#pragma once

#include "core/database/records.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace korvane {

class PlaylistItemsModel;
class PracticeModelOwner;
class Store;

// The practice window's table of playlist entries: Name, Time (minutes) and BPM, the last two
// editable. A minutes edit changes the one entry; a tempo edit reaches every entry of the same
// asset or collection, in every playlist.
class PracticePlaylistModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn = 0, TimeColumn = 1, BpmColumn = 2 };

    // `owner` is the practice window; it may be null only where no edit is made.
    PracticePlaylistModel(Store& store, PracticeModelOwner* owner, QObject* parent = nullptr);

    void set_playlist(std::optional<qint64> playlist_id);
    void refresh();

    std::optional<qint64> playlist_id() const { return playlist_id_; }
    std::optional<PlaylistItem> item_at(int row) const;
    const std::vector<PlaylistItem>& items() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QVariant _text(const PlaylistItem& entry, int column) const;
    QString _collection_tooltip(const Collection& collection) const;
    bool _set_minutes(const QModelIndex& index, int minutes);
    bool _set_bpm(const QModelIndex& index, int bpm);
    void _warn(const QString& title, const QString& text);

    Store& store_;
    PracticeModelOwner* owner_;
    PlaylistItemsModel* entries_;
    std::optional<qint64> playlist_id_;
};

} // namespace korvane
