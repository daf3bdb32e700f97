#pragma once

#include "core/database/records.h"

#include <QPoint>
#include <QString>

#include <optional>

namespace korvane {

class Store;

// What the timer window asks of the practice window that opens it.
class TimerOwner {
public:
    virtual ~TimerOwner() = default;

    // The library, where the timer stores its entry's minutes and its item's mode.
    virtual Store& store() = 0;

    // The entry the window's next timer launch reads, if any.
    virtual std::optional<qint64> current_entry_id() const = 0;
    // Replaces the window's copy of its current entry, so that its next launch sees what the
    // timer stored.
    virtual void replace_current_item(const PlaylistItem& item) = 0;

    // The entry's minutes changed in the library: the listing shows them again.
    virtual void refresh_playlist_items() = 0;
    virtual void show_status(const QString& text, int milliseconds) = 0;

    // The timer went compact and floats over the desktop: the window gets out of the way.
    virtual void minimize_for_timer() = 0;
    // The timer closes to return to the playlist: the window comes back to the front.
    virtual void return_from_timer() = 0;

    // The timer's previous and next buttons (offset -1 or +1) and its window-layout button (a
    // click saves the item's desktop layout, a right-click at `global_position` offers the
    // layout menu). Until the practice window moves through entries and captures layouts, they
    // do nothing.
    virtual void navigate_from_timer(int /*offset*/) {}
    virtual void save_layout_from_timer() {}
    virtual void show_layout_menu_from_timer(const QPoint& /*global_position*/) {}
};

} // namespace korvane
