#pragma once

#include "audio/beat_queue.h"
#include "practice/tick_source.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace korvane {

class BeatDisplay;
class MetronomeEngine;

// Carries the metronome's ticks to the disc in view: while the metronome runs it asks for the
// ticks heard by now every 8 ms, so a flash follows its click within one poll.
class BeatFlasher : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds POLL_INTERVAL{8};

    using BeatSource = std::function<std::vector<BeatEvent>()>;

    // Polls the engine's heard ticks and has it log its xruns after each poll.
    explicit BeatFlasher(MetronomeEngine& engine, QObject* parent = nullptr);
    // `report_xruns` may be empty; `poll_ticks` fires each poll.
    BeatFlasher(BeatSource source, std::function<void()> report_xruns,
                std::unique_ptr<TickSource> poll_ticks, QObject* parent = nullptr);
    ~BeatFlasher() override;

    // The disc that flashes from now on; the count moves over to it and the previous one goes
    // idle. May be null.
    void set_display(BeatDisplay* display);
    BeatDisplay* display() const { return display_; }

    // With the metronome: the count restarts from the first beat and polling begins. Does nothing
    // while running.
    void start();
    // Polling ends and the disc goes idle; the counter keeps its beat.
    void stop();
    bool is_running() const { return running_; }

private:
    void poll();

    BeatSource source_;
    std::function<void()> report_xruns_;
    std::unique_ptr<TickSource> poll_ticks_;
    QPointer<BeatDisplay> display_;
    bool running_ = false;
};

} // namespace korvane
