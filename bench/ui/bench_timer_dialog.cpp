// Opening the timer window for an entry as the practice window does: construction (both forms,
// the metronome's controls and its engine with the clicks synthesised) and the switch to the
// compact form, up to its first paint.

#include "bench_main.h"
#include "core/database/store.h"
#include "ui/timer/timer_dialog.h"
#include "ui/timer/timer_owner.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvane;

namespace {

class QuietOwner final : public TimerOwner {
public:
    explicit QuietOwner(Store& store)
        : store_(store)
    {
    }
    Store& store() override { return store_; }
    std::optional<qint64> current_entry_id() const override { return std::nullopt; }
    void replace_current_item(const PlaylistItem&) override {}
    void store_entry_minutes(qint64, int) override {}
    void refresh_playlist_items() override {}
    void show_status(const QString&, int) override {}
    void minimize_for_timer() override {}
    void return_from_timer() override {}

private:
    Store& store_;
};

void open_compact(benchmark::State& state)
{
    test::TemporaryStore db;
    const Asset asset = *db->add_asset(QStringLiteral("Etude"), QStringLiteral("/library/e.pdf"));
    const qint64 playlist = db->create_playlist(QStringLiteral("Daily")).id;
    db->add_to_playlist(playlist, {asset.id});
    const qint64 entry = db->playlist_items(playlist).front().id;
    QuietOwner owner(db.store());

    for (auto _ : state) {
        TimerServices services;
        services.owner = &owner;
        auto dialog = std::make_unique<TimerDialog>(
            std::move(services), 10, asset.name, entry, 96, QStringLiteral("eighth"),
            QStringLiteral("countdown"), QStringLiteral("3/4"));
        dialog->_switch_to_compact();
        QPixmap painted = dialog->grab();
        benchmark::DoNotOptimize(painted);
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(open_compact)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_benchmarks<QApplication>(argc, argv);
}
