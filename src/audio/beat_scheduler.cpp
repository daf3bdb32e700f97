#include "audio/beat_scheduler.h"

namespace korvane {

std::vector<BeatEvent> BeatScheduler::due_beats(double now)
{
    while (const auto event = queue_.pop())
        pending_.push_back(*event);

    std::vector<BeatEvent> due;
    while (!pending_.empty() && (pending_.front().output_time <= now ||
                                 pending_.front().output_time > now + MAX_LEAD_SECONDS)) {
        due.push_back(pending_.front());
        pending_.pop_front();
    }
    return due;
}

void BeatScheduler::clear()
{
    queue_.clear();
    pending_.clear();
}

} // namespace korvane
