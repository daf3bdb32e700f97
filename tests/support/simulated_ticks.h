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
// A tick source it made may be destroyed before the loop (a count replaced, a launch cancelled):
// the loop keeps its own end of each, which a destroyed source leaves disarmed.
class SimulatedLoop {
public:
    std::unique_ptr<TickSource> make_ticks()
    {
        auto ticks = std::make_shared<ManualTicks>(clock);
        sources_.push_back(ticks);
        return std::make_unique<Handle>(ticks);
    }

    void run_until(Seconds until)
    {
        for (;;) {
            std::shared_ptr<ManualTicks> next;
            for (const std::shared_ptr<ManualTicks>& source : sources_) {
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
    class Handle final : public TickSource {
    public:
        explicit Handle(std::shared_ptr<ManualTicks> ticks)
            : ticks_(std::move(ticks))
        {
        }
        ~Handle() override { ticks_->disarm(); }
        void arm(std::chrono::milliseconds delay, std::function<void()> tick) override
        {
            ticks_->arm(delay, std::move(tick));
        }
        void disarm() override { ticks_->disarm(); }

    private:
        std::shared_ptr<ManualTicks> ticks_;
    };

    std::vector<std::shared_ptr<ManualTicks>> sources_;
};

} // namespace korvane::test
