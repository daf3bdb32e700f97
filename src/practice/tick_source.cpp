#include "practice/tick_source.h"

#include <utility>

namespace korvane {

QTimerTickSource::QTimerTickSource()
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    // Taken out before the call: the tick usually arms the next one, which replaces tick_.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (const auto tick = std::exchange(tick_, nullptr))
            tick();
    });
}

void QTimerTickSource::arm(std::chrono::milliseconds delay, std::function<void()> tick)
{
    tick_ = std::move(tick);
    timer_.start(delay);
}

void QTimerTickSource::disarm()
{
    timer_.stop();
    tick_ = nullptr;
}

std::unique_ptr<TickSource> make_ticks(const TickSourceFactory& factory)
{
    return factory ? factory() : std::make_unique<QTimerTickSource>();
}

} // namespace korvane
