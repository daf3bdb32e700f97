#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// The timer window's heartbeat, armed one tick at a time: the count re-arms it for the next whole
// second of its clock, so late or merged events never make it drift, and tests fire ticks by hand.
namespace korvane {

class TickSource {
public:
    virtual ~TickSource() = default;
    // Calls `tick` once, `delay` from now; arming again replaces a pending tick.
    virtual void arm(std::chrono::milliseconds delay, std::function<void()> tick) = 0;
    // Drops a pending tick.
    virtual void disarm() = 0;
};

// Makes the tick sources of one user of them; empty: QTimer ones.
using TickSourceFactory = std::function<std::unique_ptr<TickSource>()>;
std::unique_ptr<TickSource> make_ticks(const TickSourceFactory& factory);

// A single-shot precise QTimer: a coarse one may fire up to 5% early.
class QTimerTickSource final : public TickSource {
public:
    QTimerTickSource();

    void arm(std::chrono::milliseconds delay, std::function<void()> tick) override;
    void disarm() override;

private:
    QTimer timer_;
    std::function<void()> tick_;
};

} // namespace korvane
