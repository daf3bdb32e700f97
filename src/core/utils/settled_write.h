#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace korvane {

// A durable write made once an edit settles instead of at every step of a control: each
// schedule() replaces the pending write and restarts the wait, flush() makes the pending one at
// once (before the edited thing goes away: a close, a switch, a hide), and the destructor
// flushes too, so the last value is never lost.
class SettledWrite {
public:
    static constexpr std::chrono::milliseconds DEFAULT_DELAY{400};

    explicit SettledWrite(std::chrono::milliseconds delay = DEFAULT_DELAY);
    ~SettledWrite();
    SettledWrite(const SettledWrite&) = delete;
    SettledWrite& operator=(const SettledWrite&) = delete;

    void schedule(std::function<void()> write);
    void flush();
    // Forgets the pending write (what it would store is no longer wanted).
    void cancel();
    bool is_pending() const { return bool(pending_); }

private:
    QTimer timer_;
    std::function<void()> pending_;
};

} // namespace korvane
