#pragma once

#include "practice/tick_source.h"
#include "ui/timer/timer_position_memory.h"

#include <QPoint>

#include <chrono>
#include <memory>

class QWidget;

// Puts the timer window where it was last left and remembers where the user leaves it. Store
// failures never leave here: each is one console line, and the window stays where it is.
namespace korvane {

class TimerPlacement {
public:
    // A window just shown or switched to its compact form is placed by the window manager
    // first; the restore comes after that.
    static constexpr std::chrono::milliseconds RESTORE_DELAY{50};
    // A window manager may nudge a window it is asked to move; one check puts it back.
    static constexpr std::chrono::milliseconds CHECK_DELAY{100};
    static constexpr int TOLERANCE = 10;

    TimerPlacement(QWidget& window, TimerPositionMemory memory, std::unique_ptr<TickSource> ticks);

    // Restores the form's position RESTORE_DELAY from now, replacing a pending restore.
    void schedule_restore(TimerForm form);
    void save(TimerForm form);

private:
    void _restore(TimerForm form);
    void _check(const QPoint& target);

    QWidget& window_;
    TimerPositionMemory memory_;
    std::unique_ptr<TickSource> ticks_;
};

} // namespace korvane
