#pragma once

#include "core/utils/waiting.h"

#include <vector>

namespace korvane::test {

// A clock that stands still until a wait advances it: a 25-second time-out runs at once.
class SimulatedClock final : public Clock {
public:
    Seconds now() const override { return now_; }
    void advance(Seconds duration) { now_ += duration; }

private:
    Seconds now_{0.0};
};

// Records every wait and advances the clock by it.
class SimulatedWaiter final : public Waiter {
public:
    explicit SimulatedWaiter(SimulatedClock& clock)
        : clock_(clock)
    {
    }
    void wait(Seconds duration) override
    {
        waits.push_back(duration);
        clock_.advance(duration);
    }

    std::vector<Seconds> waits;

private:
    SimulatedClock& clock_;
};

} // namespace korvane::test
