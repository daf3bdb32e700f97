// The beat display's 8 ms poll at its worst: a full beat queue, every tick heard, each one shown
// on the disc, then the disc painted.

#include "audio/beat_scheduler.h"
#include "bench_main.h"
#include "ui/timer/beat_display.h"
#include "ui/timer/beat_flasher.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

using namespace korvane;

namespace {

// Fires only when told, so each iteration runs exactly one poll.
class HandTicks final : public TickSource {
public:
    void arm(std::chrono::milliseconds, std::function<void()> tick) override
    {
        tick_ = std::move(tick);
    }
    void disarm() override { tick_ = nullptr; }
    void fire() { std::exchange(tick_, nullptr)(); }

private:
    std::function<void()> tick_;
};

void poll_full_queue(benchmark::State& state)
{
    BeatQueue queue;
    BeatScheduler scheduler(queue);
    auto ticks = std::make_unique<HandTicks>();
    HandTicks& poll = *ticks;
    BeatDisplay display;
    display.setFixedSize(120, 120);
    display.show(); // a hidden widget does not paint
    BeatFlasher flasher([&scheduler] { return scheduler.due_beats(1.0); }, {}, std::move(ticks));
    flasher.set_display(&display);
    flasher.start();
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint64_t i = 0; i < BeatQueue::CAPACITY; ++i)
            queue.push({int(i / 4 % 4), i % 16 == 0, i % 4 != 0, 0.001 * double(i)});
        state.ResumeTiming();
        poll.fire();
        display.repaint();
    }
}
BENCHMARK(poll_full_queue)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_benchmarks<QApplication>(argc, argv);
}
