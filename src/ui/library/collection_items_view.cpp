/*
 * Takes library assets dropped on the list of a collection's members. The enter and move handlers
 * only look for the asset id format; the drop decodes the ids, checks that there is a host and an
 * open collection, passes the ids to the model and then refreshes the library view. Whatever fails
 * on the way ends in the same refusal.
 */
#include "ui/library/collection_items_view.h"

#include "ui/dialogs/message_boxes.h"
#include "ui/library/library_view_host.h"
#include "ui/models/collection_items_model.h"
#include "ui/models/drag_payloads.h"

#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>

#include <exception>
#include <vector>

namespace korvane {

namespace {

// Enter and move events derive from QDropEvent, so all three handlers can share this test.
bool has_assets(const QDropEvent* event)
{
    return event->mimeData() && event->mimeData()->hasFormat(drag_payloads::ASSET_IDS_MIME);
}

} // namespace

CollectionItemsView::CollectionItemsView(LibraryViewHost* host, QWidget* parent)
    : QListView(parent)
    , host_(host)
{
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setMouseTracking(true);
    // Mouse events of a scroll area arrive at its viewport, so tracking is needed there for moves
    // without a pressed button.
    viewport()->setMouseTracking(true);
}

void CollectionItemsView::dragEnterEvent(QDragEnterEvent* event)
{
    if (has_assets(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CollectionItemsView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class is not called, so its check of the item under the cursor does not apply and
    // the whole list accepts the drag.
    if (has_assets(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Collections cannot join a collection: only the payload's files count.
void CollectionItemsView::dropEvent(QDropEvent* event)
{
    // The action is reset as well, so that the drag's source is told nothing was taken.
    const auto refuse = [event] {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    };
    if (!has_assets(event))
        return refuse();
    // An unreadable payload is treated like an empty one and refused without a message.
    const std::vector<qint64> asset_ids =
        drag_payloads::read_numbers(*event->mimeData(), drag_payloads::ASSET_IDS_MIME)
            .value_or(std::vector<qint64>{});
    if (asset_ids.empty())
        return refuse();
    auto* members = qobject_cast<CollectionItemsModel*>(model());
    if (!host_ || !members || !members->collection_id()) {
        QMessageBox::warning(this, QStringLiteral("No Collection Selected"),
                             QStringLiteral("Please select a collection first."));
        return refuse();
    }
    try {
        members->add_assets(asset_ids);
        // The collection's file count and type matches in the library table.
        host_->apply_all_filters();
        host_->show_status(QStringLiteral("Added %1 item(s) to collection").arg(asset_ids.size()),
                           2000);
        // Accepted last, so an exception from adding or refreshing still leaves the drop to be
        // refused.
        event->acceptProposedAction();
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Adding to Collection"),
                       QStringLiteral("An error occurred:"), QString::fromUtf8(error.what()));
        refuse();
    }
}

} // namespace korvane
