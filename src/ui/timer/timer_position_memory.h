#pragma once

#include "core/database/window_records.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// Where the timer window sits, remembered per asset or collection (its "compact_timer"
// snapshot, shared by every playlist using the item) or, for a timer without a playlist entry,
// in the "TimerPosition" preferences. Store errors reach the caller.
namespace korvane {

class Store;

// The asset or collection a playlist entry refers to: ("collection", id) for a collection
// entry, ("asset", id) for any other.
struct ItemReference {
    QString type;
    qint64 id = 0;
};

// None when the entry no longer exists.
std::optional<ItemReference> item_reference(Store& store, qint64 entry_id);

class TimerPositionMemory {
public:
    // Without a store or an entry the preferences hold the positions.
    TimerPositionMemory(Store* store, std::optional<qint64> entry_id);

    // Writes the form's pair; the other form's pair stays as stored. Nothing is written for an
    // entry that no longer exists.
    void save(TimerForm form, const QPoint& position);

    // The first of: the timer's entry in the item's saved "default" layout (whatever the form),
    // the form's pair in the item's record, the form's pair in the preferences.
    std::optional<QPoint> saved_position(TimerForm form);

private:
    std::optional<QPoint> _layout_entry_position(const ItemReference& item);
    std::optional<QPoint> _record_position(const ItemReference& item, TimerForm form);

    Store* store_;
    std::optional<qint64> entry_id_;
};

// Whether a window at `window` shows on any of the screens' available areas. A position saved
// under another monitor arrangement may put it where no screen is.
bool meets_available_area(const QRect& window, const QList<QRect>& available_areas);

} // namespace korvane
