#include "ui/library/asset_table_view.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/library/collection_dialogs.h"
#include "ui/library/collection_from_items.h"
#include "ui/library/delete_items_dialog.h"
#include "ui/library/dropped_urls.h"
#include "ui/library/library_view_host.h"
#include "ui/library/link_dialog.h"
#include "ui/models/asset_table_model.h"
#include "ui/models/drag_payloads.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

namespace korvane {

namespace {

QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Drops from other applications are always copies: the library only records where a file is,
// and a source told "moved" may delete the user's original.
void accept_as_copy(QDropEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace

AssetTableView::AssetTableView(LibraryViewHost* host, QWidget* parent)
    : QTableView(parent)
    , host_(host)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    connect(this, &QWidget::customContextMenuRequested, this, &AssetTableView::show_context_menu);
}

AssetTableModel* AssetTableView::asset_model() const
{
    return qobject_cast<AssetTableModel*>(model());
}

std::vector<LibraryRow> AssetTableView::_selected_rows(bool in_table_order) const
{
    std::vector<LibraryRow> rows;
    if (!selectionModel() || !asset_model())
        return rows;
    QModelIndexList selected = selectionModel()->selectedRows();
    if (in_table_order) {
        std::sort(selected.begin(), selected.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    }
    for (const QModelIndex& index : selected) {
        if (std::optional<LibraryRow> row = asset_model()->item_at(index.row()))
            rows.push_back(std::move(*row));
    }
    return rows;
}

// --- Selection and dragging --------------------------------------------------------------------

void AssetTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        drag_start_pos_ = event->position().toPoint();
        const QModelIndex index = indexAt(*drag_start_pos_);
        const QModelIndexList selected =
            selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        // Ctrl and Shift clicks change the selection as everywhere else.
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
        if (plain && index.isValid() && selected.size() >= 2 &&
            selectionModel()->isRowSelected(index.row(), index.parent())) {
            // A press inside a multi-row selection may start a drag of all of it.
            preserved_indexes_ = selected;
            is_dragging_ = true;
            event->accept();
            return;
        }
    }
    _leave_dragging();
    QTableView::mousePressEvent(event);
}

void AssetTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !drag_start_pos_) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    if ((event->position().toPoint() - *drag_start_pos_).manhattanLength() <
        QApplication::startDragDistance()) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    performDrag();
}

void AssetTableView::mouseReleaseEvent(QMouseEvent* event)
{
    drag_start_pos_.reset();
    _leave_dragging();
    QTableView::mouseReleaseEvent(event);
}

void AssetTableView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    if (is_dragging_)
        return;
    QTableView::setSelection(rect, flags);
}

void AssetTableView::_leave_dragging()
{
    preserved_indexes_.clear();
    is_dragging_ = false;
}

QMimeData* AssetTableView::drag_data() const
{
    const QModelIndexList rows = !preserved_indexes_.isEmpty() ? preserved_indexes_
                                 : selectionModel()            ? selectionModel()->selectedRows()
                                                               : QModelIndexList();
    if (rows.isEmpty() || !asset_model())
        return nullptr;
    std::vector<qint64> asset_ids;
    std::vector<qint64> collection_ids;
    for (const QModelIndex& index : rows) {
        if (const std::optional<LibraryRow> row = asset_model()->item_at(index.row()))
            (row->is_collection() ? collection_ids : asset_ids).push_back(row->id);
    }
    auto* data = new QMimeData;
    drag_payloads::write_library_ids(*data, asset_ids, collection_ids);
    return data;
}

void AssetTableView::performDrag()
{
    if (QMimeData* data = drag_data()) {
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // The rows stay in the library wherever they are dropped.
        drag->exec(Qt::CopyAction);
    }
    _leave_dragging();
}

// --- Drops from other applications -------------------------------------------------------------

void AssetTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (host_ && !dropped_addresses(*event->mimeData()).isEmpty())
        accept_as_copy(event);
    else
        event->ignore();
}

void AssetTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (host_ && !dropped_addresses(*event->mimeData()).isEmpty())
        accept_as_copy(event);
    else
        event->ignore();
}

void AssetTableView::dropEvent(QDropEvent* event)
{
    const DroppedItems items = host_ ? sort_dropped_urls(*event->mimeData()) : DroppedItems{};
    if (items.empty()) {
        event->ignore();
        return;
    }
    accept_as_copy(event);
    // The questions come after the drop has returned, so the source application is not held
    // while the user answers; the timer is bound to this view and dies with it.
    QTimer::singleShot(0, this, [this, items] {
        handle_dropped_links(items.links);
        handle_dropped_paths(items.paths);
    });
}

void AssetTableView::handle_dropped_links(const QStringList& links)
{
    if (!host_)
        return;
    for (const QString& link : links) {
        const QString name = AddUrlDialog::ask(link, this);
        if (name.isEmpty())
            continue;
        try {
            // An address already in the library adds nothing.
            host_->library_store().add_asset(name, link, QStringLiteral("url"),
                                             QStringLiteral("Web link: ") + link);
            host_->apply_all_filters();
        } catch (const std::exception& error) {
            show_error_box(this, QStringLiteral("Error Adding URL"),
                           QStringLiteral("An error occurred while adding URL:"),
                           error_text(error));
        }
    }
}

void AssetTableView::handle_dropped_paths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (paths.size() == 1 || !host_ || !AddAsCollectionDialog::ask(int(paths.size()), this)) {
        emit filesDropped(paths);
        return;
    }
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    const QString name = CreateCollectionDialog::ask(int(paths.size()), names, this);
    if (name.isEmpty())
        emit filesDropped(paths);
    else
        create_collection_of_files(this, *host_, name, paths);
}

// --- Context menu ------------------------------------------------------------------------------

QMenu* AssetTableView::build_context_menu(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    if (!host_ || !index.isValid() || !asset_model())
        return nullptr;
    const std::optional<LibraryRow> row = asset_model()->item_at(index.row());
    if (!row)
        return nullptr;

    auto* menu = new QMenu(this);
    menu->setAccessibleName(QStringLiteral("Library item actions"));
    connect(menu->addAction(QStringLiteral("Edit\u2026")), &QAction::triggered, this,
            [this, row] { edit_item(row); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Add to Playlist")), &QAction::triggered, this,
            [this] { host_->on_add_selected_to_playlist(); });
    if (!row->is_collection()) {
        if (const std::optional<qint64> active = host_->active_collection_id()) {
            QString name = QStringLiteral("Current Collection");
            try {
                if (const std::optional<Collection> collection =
                        host_->library_store().get_collection(*active))
                    name = collection->name;
            } catch (const std::exception& error) {
                logging::console_print(QStringLiteral("[KVA] Could not read the collection: %1")
                                           .arg(error_text(error)));
            }
            QAction* add = menu->addAction(QStringLiteral("Add to Collection '%1'").arg(name));
            connect(add, &QAction::triggered, this,
                    &AssetTableView::add_selected_to_active_collection);
            // Shows where the rows will go.
            connect(add, &QAction::hovered, this, [this] { host_->show_collection_items_tab(); });
        } else {
            menu->addAction(QStringLiteral("Add to Collection (None Selected)"))->setEnabled(false);
        }
    }
    menu->addSeparator();
    const qsizetype selected = selectionModel()->selectedRows().size();
    const QString delete_text = selected > 1 ? QStringLiteral("Delete %1 Items").arg(selected)
                                : row->is_collection() ? QStringLiteral("Delete Collection")
                                                       : QStringLiteral("Delete from Library");
    connect(menu->addAction(style()->standardIcon(QStyle::SP_TrashIcon), delete_text),
            &QAction::triggered, this, &AssetTableView::delete_selected_from_library);
    if (selected >= 2) {
        menu->addSeparator();
        connect(menu->addAction(style()->standardIcon(QStyle::SP_DirIcon),
                                QStringLiteral("Create Collection from Selected\u2026")),
                &QAction::triggered, this, &AssetTableView::create_collection_from_selected);
    }
    return menu;
}

void AssetTableView::show_context_menu(const QPoint& pos)
{
    const std::unique_ptr<QMenu> menu(build_context_menu(pos));
    if (menu)
        menu->exec(viewport()->mapToGlobal(pos));
}

// --- Actions -----------------------------------------------------------------------------------

void AssetTableView::edit_item(const std::optional<LibraryRow>& fallback)
{
    if (!host_)
        return;
    std::vector<LibraryRow> rows = _selected_rows();
    if (rows.empty() && fallback)
        rows.push_back(*fallback);
    if (rows.empty())
        return;
    try {
        if (!host_->edit_rows(rows))
            return;
        host_->apply_all_filters();
        if (host_->loaded_playlist_id())
            host_->reload_playlist_items();
        host_->show_status(QStringLiteral("Updated %1 item(s)").arg(rows.size()), 3000);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Editing Items"),
                       QStringLiteral("An error occurred while editing:"), error_text(error));
    }
}

void AssetTableView::add_selected_to_active_collection()
{
    if (!host_)
        return;
    const std::optional<qint64> active = host_->active_collection_id();
    if (!active) {
        QMessageBox::warning(
            this, QStringLiteral("No Collection Active"),
            QStringLiteral("Please select a collection first to add items to it."));
        return;
    }
    add_selected_to_collection(*active);
}

void AssetTableView::add_selected_to_collection(qint64 collection_id)
{
    const std::vector<LibraryRow> rows = _selected_rows();
    if (!host_ || rows.empty())
        return;
    std::vector<qint64> ids;
    for (const LibraryRow& row : rows) {
        if (!row.is_collection())
            ids.push_back(row.id);
    }
    if (ids.empty()) {
        QMessageBox::information(
            this, QStringLiteral("No Assets Selected"),
            QStringLiteral("Please select one or more assets (files) to add to the collection."));
        return;
    }
    try {
        Store& store = host_->library_store();
        store.add_assets_to_collection(collection_id, ids);
        const std::optional<Collection> collection = store.get_collection(collection_id);
        if (host_->active_collection_id() == collection_id)
            host_->reload_collection_items();
        host_->apply_all_filters();
        host_->show_status(QStringLiteral("Added %1 item(s) to '%2'")
                               .arg(ids.size())
                               .arg(collection ? collection->name : QStringLiteral("collection")),
                           3000);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Adding to Collection"),
                       QStringLiteral("An error occurred:"), error_text(error));
    }
}

void AssetTableView::create_collection_from_selected()
{
    if (!host_)
        return;
    const std::vector<LibraryRow> rows = _selected_rows();
    if (rows.size() < 2) {
        QMessageBox::warning(this, QStringLiteral("Not Enough Files"),
                             QStringLiteral("Please select at least 2 files to create a "
                                            "collection."));
        return;
    }
    std::vector<qint64> ids;
    QStringList names;
    for (const LibraryRow& row : rows) {
        if (!row.is_collection()) {
            ids.push_back(row.id);
            names << row.name;
        }
    }
    if (ids.size() < 2) {
        QMessageBox::warning(this, QStringLiteral("Not Enough Files"),
                             QStringLiteral("Please select at least 2 files (not collections) to "
                                            "create a collection."));
        return;
    }
    const QString name = CreateCollectionDialog::ask(int(ids.size()), names, this);
    if (!name.isEmpty())
        create_collection_of_assets(this, *host_, name, ids);
}

void AssetTableView::delete_selected_from_library()
{
    const std::vector<LibraryRow> rows = _selected_rows(false);
    if (!host_ || rows.empty())
        return;
    std::vector<LibraryRow> assets;
    std::vector<LibraryRow> collections;
    for (const LibraryRow& row : rows)
        (row.is_collection() ? collections : assets).push_back(row);

    std::vector<qint64> deleted_collections;
    try {
        Store& store = host_->library_store();
        DeleteItemsDialog dialog(store, assets, collections, this);
        if (dialog.exec() == QDialog::Accepted) {
            const DeleteItemsDialog::Selections chosen = dialog.get_selections();
            const std::vector<qint64> asset_ids(chosen.assets_to_delete.begin(),
                                                chosen.assets_to_delete.end());
            const std::vector<qint64> collection_ids(chosen.collections_to_delete.begin(),
                                                     chosen.collections_to_delete.end());
            const LibraryDeletion result = store.delete_library_items(asset_ids, collection_ids);
            std::map<std::pair<bool, qint64>, QString> names;
            for (const LibraryRow& row : rows)
                names[{row.is_collection(), row.id}] = row.name;
            deleted_collections = collection_ids;
            for (const DeletionFailure& failure : result.failures) {
                const auto found = names.find({failure.is_collection, failure.id});
                const QString name =
                    found != names.end() ? found->second : QStringLiteral("Unknown");
                const QString sentence = failure.is_collection
                                             ? QStringLiteral("Could not delete collection '%1':")
                                             : QStringLiteral("Could not delete '%1':");
                QMessageBox::warning(this, QStringLiteral("Error"),
                                     sentence.arg(name) + u'\n' + failure.error);
                if (failure.is_collection)
                    std::erase(deleted_collections, failure.id);
            }
            if (result.deleted > 0) {
                host_->show_status(
                    QStringLiteral("Deleted %1 item(s) from library").arg(result.deleted), 3000);
            }
        }
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Deleting Items"),
                       QStringLiteral("An error occurred:"), error_text(error));
    }
    _refresh_after_deletion(deleted_collections);
}

void AssetTableView::_refresh_after_deletion(const std::vector<qint64>& deleted_collections)
{
    try {
        host_->apply_all_filters();
        host_->reload_playlist_items();
        if (const std::optional<qint64> active = host_->active_collection_id()) {
            if (std::find(deleted_collections.begin(), deleted_collections.end(), *active) !=
                deleted_collections.end())
                host_->clear_collection_items();
            else
                host_->reload_collection_items();
        }
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Refreshing Library"),
                       QStringLiteral("The library could not be read:"), error_text(error));
    }
}

} // namespace korvane
