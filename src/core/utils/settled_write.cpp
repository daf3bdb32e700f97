#include "core/utils/settled_write.h"

#include <utility>

namespace korvane {

SettledWrite::SettledWrite(std::chrono::milliseconds delay)
{
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    QObject::connect(&timer_, &QTimer::timeout, [this] { flush(); });
}

SettledWrite::~SettledWrite()
{
    flush();
}

void SettledWrite::schedule(std::function<void()> write)
{
    pending_ = std::move(write);
    timer_.start();
}

void SettledWrite::flush()
{
    timer_.stop();
    if (auto write = std::exchange(pending_, nullptr))
        write();
}

void SettledWrite::cancel()
{
    timer_.stop();
    pending_ = nullptr;
}

} // namespace korvane
