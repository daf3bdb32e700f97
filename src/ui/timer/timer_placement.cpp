#include "ui/timer/timer_placement.h"

#include "core/logging.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <exception>

namespace korvane {

namespace {

QList<QRect> available_areas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

} // namespace

TimerPlacement::TimerPlacement(QWidget& window, TimerPositionMemory memory,
                               std::unique_ptr<TickSource> ticks)
    : window_(window)
    , memory_(std::move(memory))
    , ticks_(std::move(ticks))
{
}

void TimerPlacement::schedule_restore(TimerForm form)
{
    ticks_->arm(RESTORE_DELAY, [this, form] { _restore(form); });
}

void TimerPlacement::save(TimerForm form)
{
    try {
        memory_.save(form, window_.pos());
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("Error saving timer position: ") +
                               QString::fromUtf8(error.what()));
    }
}

void TimerPlacement::_restore(TimerForm form)
{
    std::optional<QPoint> target;
    try {
        target = memory_.saved_position(form);
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("Error restoring timer position: ") +
                               QString::fromUtf8(error.what()));
        return;
    }
    if (!target)
        return;
    // The stored values stay: the monitor they belong to may come back.
    if (!meets_available_area(QRect(*target, window_.frameGeometry().size()), available_areas())) {
        logging::console_print(
            QStringLiteral("Timer position %1,%2 is on no screen; the timer stays where it is")
                .arg(target->x())
                .arg(target->y()));
        return;
    }
    window_.move(*target);
    ticks_->arm(CHECK_DELAY, [this, target = *target] { _check(target); });
}

void TimerPlacement::_check(const QPoint& target)
{
    const QPoint off = window_.pos() - target;
    if (qAbs(off.x()) <= TOLERANCE && qAbs(off.y()) <= TOLERANCE)
        return;
    window_.move(target);
    window_.raise();
    window_.activateWindow();
}

} // namespace korvane
