#pragma once

#include "core/database/records.h"
#include "ui/models/library_row.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStyledItemDelegate>

#include <vector>

namespace korvane {

class Store;

// One row of the item edit table: an asset or a collection as stored, with the name the user is
// typing (written only on save).
struct EditRow {
    qint64 id = 0;
    bool collection = false;
    QString name;
    PracticeSettings settings;
    QString notes;
    QSet<QString> tags; // lower case
};

// The rows and columns of the item edit dialog: "Name", one check column per tag, "Notes".
// Tags, settings and notes are written to the store as they change; names wait for save_names.
// Store errors reach the caller, except those of a tag cell, which write_failed reports.
class ItemEditModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class Setting { Minutes, Bpm, Subdivision, TimeSignature, TimerMode };

    ItemEditModel(Store& store, std::vector<EditRow> rows, std::vector<TagDefinition> tags,
                  QObject* parent = nullptr);

    // The rows for the given items: collections first, then assets, each in the given order; a
    // collection given alone (or `expand` set) with its member assets in collection order instead.
    // Whether a collection was expanded is reported through `expanded`.
    static std::vector<EditRow> load_rows(Store& store, const std::vector<LibraryRow>& items,
                                          bool expand, bool* expanded = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    int first_tag_column() const { return 1; }
    int tag_count() const { return int(tags_.size()); }
    bool is_tag_column(int column) const { return column >= 1 && column <= tag_count(); }
    int notes_column() const { return tag_count() + 1; }
    const EditRow& row_at(int row) const { return rows_.at(row); }

    // True when the column has rows and every row carries its tag.
    bool column_all_checked(int column) const;
    // Gives every row of the column the state, writing the rows that change.
    void set_column_checked(int column, bool checked);
    // Writes one panel value of a row; the other stored values stay as they are.
    void write_setting(int row, Setting setting, const QVariant& value);
    void write_notes(int row, const QString& notes);
    // Writes every row's name, each in its own unit of work, in row order.
    void save_names();

signals:
    // A tag cell changed: the header box of its column follows.
    void tag_column_changed(int column);
    // A tag could not be written (the view's edits cannot raise errors to a caller).
    void write_failed(const QString& error);

private:
    Store& store_;
    std::vector<EditRow> rows_;
    std::vector<TagDefinition> tags_;
};

// Paints a tag cell as a centred check box and flips it on a click or the space bar, so that a
// large table needs no widget per cell.
class TagCheckDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace korvane
