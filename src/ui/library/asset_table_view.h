#pragma once

#include "ui/models/library_row.h"

#include <QModelIndexList>
#include <QPoint>
#include <QStringList>
#include <QTableView>

#include <optional>
#include <vector>

class QMenu;
class QMimeData;

namespace korvane {

class AssetTableModel;
class LibraryViewHost;

// The library table: rows are dragged into playlists and collections; files and web links dropped
// from other applications are added; its context menu edits, collects and deletes rows. Without a
// host (null) it only shows and selects rows.
class AssetTableView : public QTableView {
    Q_OBJECT

public:
    explicit AssetTableView(LibraryViewHost* host, QWidget* parent = nullptr);

    // The table's model must be an AssetTableModel.
    AssetTableModel* asset_model() const;

    // The payload of a drag of the selected rows (or of those kept by the press), or null when
    // there are none; the caller owns it.
    QMimeData* drag_data() const;
    void performDrag();
    void show_context_menu(const QPoint& pos);
    // The context menu for the row under `pos`, or null when there is no row; the caller owns it.
    QMenu* build_context_menu(const QPoint& pos);

    // Edits the selected rows, or `fallback` when nothing is selected.
    void edit_item(const std::optional<LibraryRow>& fallback = std::nullopt);
    void add_selected_to_active_collection();
    void add_selected_to_collection(qint64 collection_id);
    void create_collection_from_selected();
    void delete_selected_from_library();

    // What a drop from another application leads to, once the drop has returned: web links are
    // named and added, local paths are imported or made a collection.
    void handle_dropped_links(const QStringList& links);
    void handle_dropped_paths(const QStringList& paths);

    bool is_dragging() const { return is_dragging_; }

signals:
    // Local files to import.
    void filesDropped(const QStringList& paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Selected rows, in table order or in the order they were selected.
    std::vector<LibraryRow> _selected_rows(bool in_table_order = true) const;
    void _leave_dragging();
    // Refreshes what shows library rows after a deletion, deleted or not.
    void _refresh_after_deletion(const std::vector<qint64>& deleted_collections);

    LibraryViewHost* host_;
    std::optional<QPoint> drag_start_pos_;
    QModelIndexList preserved_indexes_;
    bool is_dragging_ = false;
};

} // namespace korvane
