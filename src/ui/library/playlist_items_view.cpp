#include "ui/library/playlist_items_view.h"

#include "core/database/store.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/library/library_view_host.h"
#include "ui/models/drag_payloads.h"
#include "ui/models/playlist_items_model.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <exception>
#include <vector>

namespace korvane {

namespace {

bool has_library_rows(const QMimeData& data)
{
    return data.hasFormat(drag_payloads::ASSET_IDS_MIME) ||
           data.hasFormat(drag_payloads::COLLECTION_IDS_MIME);
}

std::vector<qint64> ids_of(const QMimeData& data, const QString& format)
{
    return drag_payloads::read_numbers(data, format).value_or(std::vector<qint64>{});
}

QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The entry's number and name on a light rounded card; the minutes stay behind.
QPixmap drag_image(const QString& display_text, const QFont& font, qreal ratio)
{
    const QString text = display_text.section(QStringLiteral(" \u2014 "), 0, 0);
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(text) + 16, metrics.height() + 16);
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(180, 180, 180), 1));
    painter.setBrush(QColor(240, 240, 240, 230));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 4, 4);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(8, 8 + metrics.ascent()), text);
    return image;
}

} // namespace

PlaylistItemsView::PlaylistItemsView(LibraryViewHost* host, QWidget* parent)
    : QListView(parent)
    , host_(host)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void PlaylistItemsView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        drag_start_position_ = event->position().toPoint();
    QListView::mousePressEvent(event);
}

// The base view's own drag and rubber band stay off: a drag here always carries one entry.
void PlaylistItemsView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !drag_start_position_)
        return;
    if ((event->position().toPoint() - *drag_start_position_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    const QModelIndex index = indexAt(*drag_start_position_);
    if (!index.isValid())
        return;
    _start_drag(index.row());
}

void PlaylistItemsView::_start_drag(int row)
{
    auto* data = new QMimeData;
    drag_payloads::write_item_row(*data, row);
    drag_payloads::set_origin(*data, this);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QString text = model()->index(row, 0).data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QPixmap image = drag_image(text, font(), devicePixelRatioF());
        const QSize size = image.deviceIndependentSize().toSize();
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(size.width() / 2, size.height() / 2));
    }
    drag->exec(Qt::MoveAction);
}

bool PlaylistItemsView::_is_own_drag(const QDropEvent* event) const
{
    return event->source() == this ||
           (event->mimeData() && drag_payloads::origin_of(*event->mimeData()) == this);
}

void PlaylistItemsView::dragEnterEvent(QDragEnterEvent* event)
{
    if (_is_own_drag(event) || (event->mimeData() && has_library_rows(*event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PlaylistItemsView::dragMoveEvent(QDragMoveEvent* event)
{
    if (_is_own_drag(event)) {
        // The row under the pointer shows where the entry will go.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            setCurrentIndex(index);
        event->acceptProposedAction();
        viewport()->update();
    } else if (event->mimeData() && has_library_rows(*event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PlaylistItemsView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    bool accepted = false;
    if (data && has_library_rows(*data))
        accepted = _add_library_rows(*data);
    else if (data && _is_own_drag(event))
        accepted = _move_entry(*data, event->position().toPoint());
    if (accepted) {
        event->acceptProposedAction();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

bool PlaylistItemsView::_add_library_rows(const QMimeData& data)
{
    const std::vector<qint64> asset_ids = ids_of(data, drag_payloads::ASSET_IDS_MIME);
    const std::vector<qint64> collection_ids = ids_of(data, drag_payloads::COLLECTION_IDS_MIME);
    const std::optional<qint64> playlist_id = host_ ? host_->loaded_playlist_id() : std::nullopt;
    if (!playlist_id) {
        QMessageBox::warning(this, QStringLiteral("No Playlist Selected"),
                             QStringLiteral("Please select a playlist first."));
        return false;
    }
    try {
        Store& store = host_->library_store();
        // Appended after the last entry wherever they are dropped, files before collections.
        if (!asset_ids.empty())
            store.add_to_playlist(*playlist_id, asset_ids, QStringLiteral("asset"));
        if (!collection_ids.empty())
            store.add_to_playlist(*playlist_id, collection_ids, QStringLiteral("collection"));
        host_->reload_playlist_items();
        host_->show_status(QStringLiteral("Added %1 item(s) to playlist")
                               .arg(asset_ids.size() + collection_ids.size()),
                           2000);
        return true;
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Adding to Playlist"),
                       QStringLiteral("An error occurred:"), error_text(error));
        return false;
    }
}

bool PlaylistItemsView::_move_entry(const QMimeData& data, const QPoint& position)
{
    auto* entries = qobject_cast<PlaylistItemsModel*>(model());
    const std::optional<int> source = drag_payloads::read_item_row(data);
    if (!host_ || !entries || !source)
        return false;
    const QModelIndex under = indexAt(position);
    const int target = under.isValid() ? under.row() : entries->rowCount() - 1;
    const std::optional<PlaylistItem> entry = entries->item_at(*source);
    if (target == *source || !entry)
        return false;
    try {
        host_->library_store().reorder_playlist_item(entry->id, target);
        host_->reload_playlist_items();
        setCurrentIndex(entries->index(target, 0));
        QString name = QStringLiteral("Item");
        if (entry->asset)
            name = entry->asset->name;
        else if (entry->collection)
            name = entry->collection->name;
        host_->show_status(QStringLiteral("Moved '%1' to position %2").arg(name).arg(target + 1),
                           2000);
        return true;
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Reordering"),
                       QStringLiteral("An error occurred while reordering the playlist:"),
                       error_text(error));
        return false;
    }
}

} // namespace korvane
