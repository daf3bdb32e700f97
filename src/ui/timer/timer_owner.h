#pragma once

#include "core/database/records.h"
#include "core/errors.h"
#include "ui/timer/layout_capture.h"

#include <QProgressDialog>
#include <QString>

#include <memory>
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

    // The entry `offset` rows from `entry_id` in the window's listing; none when there is no such
    // row or `entry_id` is not listed. Throws NotImplementedError where the owner lists no
    // entries.
    virtual std::optional<PlaylistItem> entry_beside(qint64 /*entry_id*/, int /*offset*/)
    {
        throw NotImplementedError(QStringLiteral("entry_beside"));
    }
    // Makes the listed entry the current one; false when it is not listed.
    virtual bool select_entry(qint64 /*entry_id*/) { return false; }
    // Whether applications of the last launch are still open (the next launch closes them).
    virtual bool has_open_practice_apps() const { return false; }
    // Launches a new timer for the current entry once control is back in the event loop: the
    // launch destroys the timer that asks for it. The progress box, if any, goes with the launch.
    virtual void launch_timer_later(std::unique_ptr<QProgressDialog> /*progress*/) {}
    // The entry now refers to another asset: the listing shows it again, with it selected.
    virtual void entry_asset_switched(const PlaylistItem& /*fresh*/) {}

    // What the window-layout button captures with; none where the owner controls no windows.
    virtual std::optional<LayoutCaptureSources> layout_capture_sources() { return std::nullopt; }
};

} // namespace korvane
