#pragma once

#include <chrono>

// Time as the logic that waits for other applications sees it. Waits go through a Waiter, never
// a bare sleep: the program waits in a nested event loop and stays responsive, and tests
// pass a simulated clock that a wait merely advances.
namespace korvane {

using Seconds = std::chrono::duration<double>;

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time since an arbitrary start.
    virtual Seconds now() const = 0;
};

class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void wait(Seconds duration) = 0;
};

// The steady clock of the standard library.
class SteadyClock final : public Clock {
public:
    Seconds now() const override;
};

// Runs the calling thread's event loop for the duration, so that windows keep repainting and
// timers keep firing meanwhile.
class EventLoopWaiter final : public Waiter {
public:
    void wait(Seconds duration) override;
};

} // namespace korvane
