#pragma once

#include "core/database/records.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace korvane {

class PracticeSession;

// The practice window's table of the session's entries: Name, Time (minutes) and BPM, the last
// two editable. A minutes edit changes the one entry; a tempo edit reaches every entry of the
// same asset or collection, in every playlist. Both go through the session; a refused or failed
// edit is reported with `warning`, for the window to show.
class PracticePlaylistModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn = 0, TimeColumn = 1, BpmColumn = 2 };

    explicit PracticePlaylistModel(PracticeSession& session, QObject* parent = nullptr);

    std::optional<PlaylistItem> item_at(int row) const;
    // The row of a listed entry.
    std::optional<int> row_of(qint64 entry_id) const;
    const std::vector<PlaylistItem>& items() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void warning(const QString& title, const QString& text);

private:
    QVariant _text(const PlaylistItem& entry, int column) const;
    QString _collection_tooltip(const Collection& collection) const;
    bool _set_minutes(const QModelIndex& index, int minutes);
    bool _set_bpm(const QModelIndex& index, int bpm);

    PracticeSession& session_;
};

} // namespace korvane
