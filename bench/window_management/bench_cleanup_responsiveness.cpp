// How long the event loop goes without handling an event while a clean-up waits for three slow
// applications. The clean-up runs as the practice launch runs it: asked at once, looked at every
// CLEANUP_POLL from a timer, finished when every program went or the time-out passed. The desktop
// is the simulated Windows one on the real clock, its programs exiting 1, 1.5 and 2 s after
// their windows close. A 1 ms timer beside it stands for the user's input; the longest gap between
// its ticks is the figure ("longest_gap_ms", to stay at most 50 ms).

#include "bench_main.h"
#include "support/simulated_desktop.h"
#include "support/simulated_system.h"
#include "window_management/desktop_window_manager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace korvane;

namespace {

using Steady = std::chrono::steady_clock;

// The clean-up must never wait itself: that would be the blocking the figure is about.
class NoWaiting final : public Waiter {
public:
    void wait(Seconds) override { ++waits; }
    int waits = 0;
};

std::chrono::milliseconds in_ms(Seconds duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration);
}

void cleanup_of_three_slow_applications(benchmark::State& state)
{
    test::SimulatedSystem system{Platform::Windows};
    SteadyClock clock;
    NoWaiting waiter;
    test::SimulatedDesktop desktop{clock};
    WindowSystem windows{desktop, desktop};
    DesktopWindowManager manager{{system, clock, waiter}, windows};

    Steady::duration longest_gap{};
    Steady::duration longest_cleanup{};
    for (auto _ : state) {
        LaunchedApps apps;
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("Slow%1.exe").arg(i);
            const platform::ProcessId pid = desktop.add_process(
                name, test::SimulatedDesktop::OnClose::Closes, Seconds{1.0 + 0.5 * i});
            desktop.add_window(pid, name, {100 * i, 100, 100 * i + 800, 700});
            apps.add(name, pid);
        }

        QEventLoop loop;
        QTimer input;
        input.setTimerType(Qt::PreciseTimer);
        input.setInterval(1);
        Steady::time_point last_tick = Steady::now();
        QObject::connect(&input, &QTimer::timeout, [&] {
            const Steady::time_point now = Steady::now();
            longest_gap = std::max(longest_gap, now - last_tick);
            last_tick = now;
        });

        CleanupRequest request;
        CleanupResult result;
        Seconds deadline{};
        const std::function<void()> poll = [&] {
            if (manager.cleanup_pending(request) && clock.now() < deadline) {
                QTimer::singleShot(in_ms(CLEANUP_POLL), Qt::PreciseTimer, &loop, poll);
                return;
            }
            result = manager.finish_cleanup(request);
            loop.quit();
        };
        const Steady::time_point started = Steady::now();
        QTimer::singleShot(0, &loop, [&] {
            request = manager.request_launched_cleanup(apps);
            deadline = clock.now() + CLEANUP_TIMEOUT;
            poll();
        });
        input.start();
        last_tick = Steady::now();
        loop.exec();
        input.stop();
        longest_cleanup = std::max(longest_cleanup, Steady::now() - started);

        if (result.closed.size() != 3 || waiter.waits != 0)
            state.SkipWithError("the applications did not close, or the clean-up waited");
    }
    const auto in_seconds = [](Steady::duration duration) {
        return std::chrono::duration<double>(duration).count();
    };
    state.counters["longest_gap_ms"] = in_seconds(longest_gap) * 1000.0;
    state.counters["cleanup_s"] = in_seconds(longest_cleanup);
}
BENCHMARK(cleanup_of_three_slow_applications)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_benchmarks<QCoreApplication>(argc, argv);
}
