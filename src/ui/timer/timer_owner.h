#pragma once

#include "core/database/records.h"
#include "core/errors.h"
#include "ui/timer/layout_capture.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvane {

class Store;

// What the timer window asks of the practice session it belongs to.
class TimerOwner {
public:
    virtual ~TimerOwner() = default;

    // The library, where the timer stores its entry's minutes and its item's mode.
    virtual Store& store() = 0;

    // The entry the next launch reads, if any.
    virtual std::optional<qint64> current_entry_id() const = 0;
    // The timer stored something of this entry (its mode): the session takes the fresh entry,
    // so that its next launch sees it.
    virtual void replace_current_item(const PlaylistItem& item) = 0;

    // The entry's minutes, as the user chose them in the timer.
    virtual void store_entry_minutes(qint64 entry_id, int minutes) = 0;
    // Tempo or division changed in the library: the listing shows them again.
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
    // Moves the practice to that listed entry: it becomes current and is launched, which puts
    // this timer away. Called last by the timer, which may be gone when the launch begins.
    virtual void move_to_entry(qint64 /*entry_id*/) {}
    // The entry now refers to another asset: it is listed again and launched afresh, which puts
    // this timer away.
    virtual void entry_asset_switched(qint64 /*entry_id*/) {}

    // What the window-layout button captures with; none where the owner controls no windows.
    virtual std::optional<LayoutCaptureSources> layout_capture_sources() { return std::nullopt; }
};

} // namespace korvane
