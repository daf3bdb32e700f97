#pragma once

#include "audio/alarm_player.h"
#include "core/utils/waiting.h"
#include "practice/tick_source.h"
#include "support/simulated_time.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Stand-ins for the practice flow's time and sound, so that its tests never wait or play.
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

// Stands in for the event loop: time moves only in run_until, which fires the armed ticks in order.
class SimulatedLoop {
public:
    std::unique_ptr<TickSource> make_ticks()
    {
        auto ticks = std::make_unique<ManualTicks>(clock);
        sources_.push_back(ticks.get());
        return ticks;
    }

    void run_until(Seconds until)
    {
        for (;;) {
            ManualTicks* next = nullptr;
            for (ManualTicks* source : sources_) {
                if (source->due_at && *source->due_at <= until &&
                    (!next || *source->due_at < *next->due_at))
                    next = source;
            }
            if (!next)
                break;
            clock.advance(*next->due_at - clock.now());
            if (before_tick)
                before_tick();
            next->fire();
        }
        clock.advance(until - clock.now());
        if (before_tick)
            before_tick();
    }

    SimulatedClock clock;
    // Runs each time the clock has moved, before the tick that is due fires.
    std::function<void()> before_tick;

private:
    std::vector<ManualTicks*> sources_;
};

} // namespace korvane::test
