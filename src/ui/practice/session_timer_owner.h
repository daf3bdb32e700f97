#pragma once

#include "ui/timer/timer_owner.h"

namespace korvane {

class PracticeSession;

// The timer window's owner in a practice session: what the timer stores and asks goes to the
// session. Moving to another entry is deferred to the event loop, since the launch it starts
// puts away the timer that asked for it.
class SessionTimerOwner final : public TimerOwner {
public:
    explicit SessionTimerOwner(PracticeSession& session);

    Store& store() override;
    std::optional<qint64> current_entry_id() const override;
    void replace_current_item(const PlaylistItem& item) override;
    void store_entry_minutes(qint64 entry_id, int minutes) override;
    void refresh_playlist_items() override;
    void show_status(const QString& text, int milliseconds) override;
    void minimize_for_timer() override;
    void return_from_timer() override;
    std::optional<PlaylistItem> entry_beside(qint64 entry_id, int offset) override;
    void move_to_entry(qint64 entry_id) override;
    void entry_asset_switched(qint64 entry_id) override;
    std::optional<LayoutCaptureSources> layout_capture_sources() override;

private:
    PracticeSession& session_;
};

} // namespace korvane
