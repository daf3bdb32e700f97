#include "core/utils/waiting.h"

#include <QEventLoop>
#include <QTimer>

namespace korvane {

Seconds SteadyClock::now() const
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

void EventLoopWaiter::wait(Seconds duration)
{
    QEventLoop loop;
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration);
    QTimer::singleShot(std::max<std::chrono::milliseconds>(milliseconds, {}), &loop,
                       &QEventLoop::quit);
    loop.exec();
}

} // namespace korvane
