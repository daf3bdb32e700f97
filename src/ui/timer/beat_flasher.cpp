#include "ui/timer/beat_flasher.h"

#include "audio/metronome_engine.h"
#include "ui/timer/beat_display.h"

#include <utility>

namespace korvane {

BeatFlasher::BeatFlasher(MetronomeEngine& engine, QObject* parent)
    : BeatFlasher([&engine] { return engine.due_beats(); }, [&engine] { engine.report_xruns(); },
                  std::make_unique<QTimerTickSource>(), parent)
{
}

BeatFlasher::BeatFlasher(BeatSource source, std::function<void()> report_xruns,
                         std::unique_ptr<TickSource> poll_ticks, QObject* parent)
    : QObject(parent)
    , source_(std::move(source))
    , report_xruns_(std::move(report_xruns))
    , poll_ticks_(std::move(poll_ticks))
{
}

BeatFlasher::~BeatFlasher() = default;

void BeatFlasher::set_display(BeatDisplay* display)
{
    if (display == display_)
        return;
    if (display_) {
        if (display)
            display->set_count(display_->current_beat(), display_->beats_per_measure());
        display_->reset();
    }
    display_ = display;
}

void BeatFlasher::start()
{
    if (running_)
        return;
    running_ = true;
    if (display_)
        display_->restart_count();
    poll_ticks_->arm(POLL_INTERVAL, [this] { poll(); });
}

void BeatFlasher::stop()
{
    if (!running_)
        return;
    running_ = false;
    poll_ticks_->disarm();
    if (display_)
        display_->reset();
}

void BeatFlasher::poll()
{
    // Armed before the work, so the work does not stretch the interval.
    poll_ticks_->arm(POLL_INTERVAL, [this] { poll(); });
    const std::vector<BeatEvent> ticks = source_();
    if (display_) {
        for (const BeatEvent& tick : ticks)
            display_->show_tick(tick);
    }
    if (report_xruns_)
        report_xruns_();
}

} // namespace korvane
