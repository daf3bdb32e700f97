// The window-management logic over a simulated Windows desktop: one tick of a restore among 50
// windows (three applications resolved, their windows put back where they drifted), a capture of
// all 50, and a restore of a ten-window layout among 200. The desktop answers from memory, so the
// figures are the logic's own.

#include "bench_main.h"
#include "support/remembered_identities.h"
#include "support/simulated_desktop.h"
#include "support/simulated_system.h"
#include "support/simulated_time.h"
#include "window_management/desktop_window_manager.h"

#include <QCoreApplication>

#include <map>

using namespace korvane;

namespace {

constexpr int APPLICATIONS = 10;
constexpr int WINDOWS_PER_APPLICATION = 5;

// Applications with five windows each; "Player3 Launcher" starts Player3 and is found by the
// windows its launch brought.
struct Desktop {
    explicit Desktop(int applications = APPLICATIONS)
    {
        for (int app = 0; app < applications; ++app) {
            if (app == 3)
                baseline = manager.snapshot_before_launch();
            const qint64 pid = desktop.add_process(
                QStringLiteral("Player%1.exe").arg(app), test::SimulatedDesktop::OnClose::Closes,
                Seconds{0}, QStringLiteral("C:\\Apps\\p%1.exe").arg(app));
            for (int w = 0; w < WINDOWS_PER_APPLICATION; ++w) {
                desktop.add_window(pid, QStringLiteral("Document %1 of %2").arg(w).arg(app),
                                   {w * 10, app * 10, w * 10 + 800, app * 10 + 600},
                                   platform::ShowState::Normal, QStringLiteral("MainWindow"));
            }
            app_names.append(QStringLiteral("Player%1.exe").arg(app));
        }
        for (const int app : {1, 5, 8}) {
            WindowRecord record = windows.visible_windows()[app * WINDOWS_PER_APPLICATION].record;
            record.normal_rect = EdgeRect{100, 100, 900, 700};
            record.current_rect = record.normal_rect;
            snapshot.push_back(record);
        }
    }

    test::SimulatedSystem system{Platform::Other};
    test::SimulatedClock clock;
    test::SimulatedWaiter waiter{clock};
    test::SimulatedDesktop desktop{clock};
    WindowSystem windows{desktop, desktop};
    DesktopWindowManager manager{{system, clock, waiter}, windows};
    std::shared_ptr<const LaunchBaseline> baseline;
    QStringList app_names;
    std::vector<WindowRecord> snapshot;
};

void restore_tick(benchmark::State& state)
{
    Desktop desktop;
    test::RememberedIdentities identities;
    for (auto _ : state) {
        int resolved = 0;
        for (const QString& name : {QStringLiteral("player1"), QStringLiteral("Player5.exe"),
                                    QStringLiteral("Player3 Launcher")})
            resolved += desktop.manager.resolve_app_identity(name, identities, desktop.baseline)
                            .has_value();
        const MovedWindowsRestoreResult result =
            desktop.manager.restore_moved_windows(desktop.snapshot, RESTORE_TOLERANCE, true, {});
        if (resolved != 3 || result.restored + result.skipped != 3)
            state.SkipWithError("an application or window was not found");
        benchmark::DoNotOptimize(result.errors.data());
    }
}
BENCHMARK(restore_tick)->Unit(benchmark::kMillisecond);

void capture_fifty_windows(benchmark::State& state)
{
    Desktop desktop;
    for (auto _ : state) {
        const std::vector<WindowRecord> captured =
            desktop.manager.capture_snapshot(desktop.app_names);
        if (captured.size() != APPLICATIONS * WINDOWS_PER_APPLICATION)
            state.SkipWithError("the capture missed windows");
        benchmark::DoNotOptimize(captured.data());
    }
}
BENCHMARK(capture_fifty_windows)->Unit(benchmark::kMillisecond);

// A saved layout of ten windows spread through the z-order of 200, each saved elsewhere than it
// is: one reading of the desktop, every record scored against every window, ten placements.
void restore_ten_of_two_hundred(benchmark::State& state)
{
    constexpr int LAYOUT = 10;
    Desktop desktop(40);
    const std::vector<LiveWindow> live = desktop.windows.visible_windows();
    std::vector<WindowRecord> layout;
    for (int i = 0; i < LAYOUT; ++i) {
        WindowRecord record = live[i * int(live.size()) / LAYOUT].record;
        record.normal_rect = EdgeRect{100 + i, 100, 900 + i, 700};
        record.current_rect = record.normal_rect;
        layout.push_back(record);
    }
    for (auto _ : state) {
        const RestoreResult result = desktop.manager.restore_snapshot(layout, true, {});
        if (result.restored != LAYOUT)
            state.SkipWithError("a window of the layout was not restored");
        benchmark::DoNotOptimize(result.errors.data());
    }
    state.counters["windows"] = double(live.size());
}
BENCHMARK(restore_ten_of_two_hundred)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_benchmarks<QCoreApplication>(argc, argv);
}
