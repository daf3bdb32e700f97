#pragma once

#include "audio/alarm_player.h"
#include "core/utils/waiting.h"
#include "ui/timer/tick_source.h"

#include <functional>
#include <optional>
#include <utility>

// Stand-ins for the timer window's time and sound, so that its tests never wait or play.
namespace korvane::test {

// Holds the one armed tick, and when it is due on the clock, until the test fires it.
class ManualTicks final : public TickSource {
public:
    explicit ManualTicks(const Clock& clock)
        : clock_(clock)
    {
    }

    void arm(std::chrono::milliseconds delay, std::function<void()> tick) override
    {
        due_at = clock_.now() + delay;
        tick_ = std::move(tick);
    }
    void disarm() override
    {
        due_at.reset();
        tick_ = nullptr;
    }
    void fire()
    {
        due_at.reset();
        std::exchange(tick_, nullptr)();
    }

    std::optional<Seconds> due_at;

private:
    const Clock& clock_;
    std::function<void()> tick_;
};

class CountingAlarm final : public AlarmPlayer {
public:
    void play() override { ++plays; }
    void stop() override { ++stops; }
    void set_volume(double value) override { volume = value; }

    int plays = 0;
    int stops = 0;
    std::optional<double> volume;
};

} // namespace korvane::test
