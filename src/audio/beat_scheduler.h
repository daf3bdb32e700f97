#pragma once

#include "audio/beat_queue.h"

#include <deque>
#include <vector>

namespace korvane {

// GUI side of the beat queue: holds the ticks the audio callback reported (a block ahead of the
// sound, by the output latency) until their output time has come, so that a display flashes with
// the click it shows.
class BeatScheduler {
public:
    // A tick further ahead than this means the clocks disagree (a host API that misreports its
    // times); it is shown at once rather than never.
    static constexpr double MAX_LEAD_SECONDS = 1.0;

    explicit BeatScheduler(BeatQueue& queue)
        : queue_(queue)
    {
    }

    // Drains the queue and returns, oldest first, the ticks heard by `now` (stream clock).
    std::vector<BeatEvent> due_beats(double now);
    // Forgets every tick, queued or held.
    void clear();

private:
    BeatQueue& queue_;
    std::deque<BeatEvent> pending_; // ascending output time
};

} // namespace korvane
