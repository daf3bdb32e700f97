// The practice window at 20,000 assets: loading a 200-entry playlist into its session (store
// read, model reset, first entry selected and the controls filled), selecting an entry, one
// keystroke in the notes (with its 95th percentile), and the write of the notes that follows once
// typing pauses.

#include "audio/metronome_engine.h"
#include "bench_main.h"
#include "core/database/store.h"
#include "practice/practice_session.h"
#include "support/simulated_system.h"
#include "support/simulated_time.h"
#include "ui/practice/practice_window.h"
#include "window_management/window_manager_factory.h"

#include "audio/fake_audio_output.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace korvane;

namespace {

constexpr int ASSET_COUNT = 20000;
constexpr int ENTRY_COUNT = 200;

struct Library {
    test::TemporaryStore db;
    qint64 playlist = 0;

    Library()
    {
        {
            Session s = db.store().session();
            for (int i = 0; i < ASSET_COUNT; ++i) {
                s.exec("INSERT INTO assets (name, path, kind, practice_time, default_bpm, "
                       "metronome_subdivision, time_signature, timer_mode) "
                       "VALUES (?, ?, 'application/pdf', 10, 60, 'quarter', '4/4', 'countdown')",
                       QStringLiteral("Piece %1").arg(i), QStringLiteral("/library/%1.pdf").arg(i));
            }
            s.commit();
        }
        playlist = db->create_playlist(QStringLiteral("Long")).id;
        std::vector<qint64> ids;
        for (int i = 0; i < ENTRY_COUNT; ++i)
            ids.push_back(1 + (i * 97) % ASSET_COUNT);
        db->add_to_playlist(playlist, ids);
    }
};

Library& library()
{
    static Library instance;
    return instance;
}

struct Window {
    test::FakeAudioOutput::State audio;
    test::SimulatedSystem system{Platform::Other};
    test::SimulatedClock clock;
    test::SimulatedWaiter waiter{clock};
    std::unique_ptr<WindowManager> manager = make_window_manager({system, clock, waiter});
    PracticeSession session{library().db.store(), *manager, services()};
    PracticeWindow window{session};

    PracticeSessionServices services()
    {
        PracticeSessionServices made;
        made.clock = &clock;
        made.metronome = std::make_unique<MetronomeEngine>(
            44100, 4, std::make_unique<test::FakeAudioOutput>(audio));
        return made;
    }
};

void load_playlist(benchmark::State& state)
{
    Window w;
    for (auto _ : state) {
        w.session.load_playlist(library().playlist);
        benchmark::DoNotOptimize(w.session.current_entry_id());
    }
}
BENCHMARK(load_playlist)->Unit(benchmark::kMillisecond);

void select_entry(benchmark::State& state)
{
    Window w;
    w.session.load_playlist(library().playlist);
    QTableView* view = w.window.pl_items_view();
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % ENTRY_COUNT;
        view->setCurrentIndex(view->model()->index(row, 0));
        benchmark::DoNotOptimize(w.session.current_entry_id());
    }
}
BENCHMARK(select_entry)->Unit(benchmark::kMillisecond);

// Each keystroke is timed on its own, so that the 95th percentile can be reported.
void notes_keystroke(benchmark::State& state)
{
    Window w;
    w.session.load_playlist(library().playlist);
    QPlainTextEdit* notes = w.window.notes_edit();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        notes->insertPlainText(QStringLiteral("a"));
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}
BENCHMARK(notes_keystroke)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// The write a pause in typing makes: the whole text to the asset, durably.
void notes_write(benchmark::State& state)
{
    Store& store = library().db.store();
    const qint64 asset = store.playlist_items(library().playlist).front().item_id;
    QString text = QStringLiteral("Slow practice first, then up to tempo. ");
    for (auto _ : state) {
        text += u'a';
        store.update_asset_notes(asset, text);
    }
}
BENCHMARK(notes_write)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_benchmarks<QApplication>(argc, argv, [] { library(); });
}
