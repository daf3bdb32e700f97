#include "audio/beat_scheduler.h"
#include "audio/fake_audio_output.h"
#include "audio/metronome_engine.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace korvane;

namespace {

// Args: bpm, ticks per beat (1..4), beats per measure.
struct RunningEngine {
    explicit RunningEngine(const benchmark::State& state)
        : engine(44100, int(state.range(2)), std::make_unique<test::FakeAudioOutput>(device))
    {
        engine.set_bpm(double(state.range(0)));
        engine.set_subdivision(QString(SUBDIVISIONS.at(std::size_t(state.range(1) - 1)).key));
        engine.start();
    }

    test::FakeAudioOutput::State device;
    MetronomeEngine engine;
};

// One 512-frame block: the scaled copy, the tick scan and the queue pushes.
void BM_CallbackBlock(benchmark::State& state)
{
    RunningEngine running(state);
    std::vector<float> block(2 * MetronomeEngine::FRAMES_PER_BUFFER);
    for (auto _ : state) {
        running.engine.process_block(block.data(), MetronomeEngine::FRAMES_PER_BUFFER, 0);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        if (running.engine.beat_queue().pop())
            running.engine.beat_queue().clear();
    }
    state.SetItemsProcessed(state.iterations() * MetronomeEngine::FRAMES_PER_BUFFER);
}
BENCHMARK(BM_CallbackBlock)->Args({60, 1, 4})->Args({208, 4, 4})->Args({120, 4, 7});

// A tempo change while running: render the measure, publish it, free the previous one.
void BM_Rerender(benchmark::State& state)
{
    RunningEngine running(state);
    const MeasureRender& first = *running.engine.render();
    const double bytes = double(first.doubled.size() * sizeof(float));
    for (auto _ : state)
        running.engine.set_bpm(double(state.range(0)));
    // Old and new measure are both alive while one is swapped for the other.
    state.counters["measure_MiB"] = bytes / (1 << 20);
    state.counters["peak_renders_MiB"] = 2 * bytes / (1 << 20);
    state.SetLabel(std::to_string(state.range(0)) + " bpm");
}
BENCHMARK(BM_Rerender)
    ->Args({60, 4, 4})
    ->Args({120, 4, 4})
    ->Args({208, 4, 4})
    ->Args({20, 4, 7})
    ->Unit(benchmark::kMicrosecond);

} // namespace

// The timer window's 8 ms poll at its worst: a full queue, every tick due.
void BM_DrainFullQueue(benchmark::State& state)
{
    BeatQueue queue;
    BeatScheduler scheduler(queue);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint64_t i = 0; i < BeatQueue::CAPACITY; ++i)
            queue.push({int(i % 4), i % 4 == 0, false, 0.001 * double(i)});
        state.ResumeTiming();
        benchmark::DoNotOptimize(scheduler.due_beats(1.0));
    }
}
BENCHMARK(BM_DrainFullQueue);

BENCHMARK_MAIN();
