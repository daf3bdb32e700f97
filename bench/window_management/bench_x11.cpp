// The Linux window manager on a real X desktop (Xvfb and openbox) with 50 client windows: ten
// programs with five windows each. A capture of all 50 windows read afresh (a property of one
// window changes before each) and unchanged (the listing kept since), and one tick of a layout
// restore once the windows are in place: three applications resolved and their windows found
// within the tolerance. Skips with a message where Xvfb or openbox cannot be started.

#include "bench_main.h"
#include "platform/x11/linux_system.h"
#include "platform/x11/x11_window_port.h"
#include "support/remembered_identities.h"
#include "support/simulated_system.h"
#include "support/x_desktop.h"
#include "window_management/platform_window_manager.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <optional>

using namespace korvane;

namespace {

constexpr int PROGRAMS = 10;
constexpr int WINDOWS_PER_PROGRAM = 5;

QString program_name(int program)
{
    return QStringLiteral("player%1").arg(program);
}

struct Desktop {
    // Starts the desktop and its 50 clients; `problem` tells why when it could not.
    Desktop()
    {
        const QStringList missing = test::XDesktop::missing_programs();
        if (!missing.isEmpty()) {
            problem = QStringLiteral("needs %1").arg(missing.join(QStringLiteral(", ")));
            return;
        }
        try {
            x.start();
            for (int program = 0; program < PROGRAMS; ++program) {
                const QString path = programs.filePath(program_name(program));
                QFile::copy(test::XDesktop::test_client_program(), path);
                QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
                for (int window = 0; window < WINDOWS_PER_PROGRAM; ++window) {
                    const QString geometry = QStringLiteral("%1,%2,400,300")
                                                 .arg(40 + window * 60)
                                                 .arg(40 + program * 50);
                    poked = x.start_test_client(
                        {QStringLiteral("--title"),
                         QStringLiteral("Document %1 of %2").arg(window).arg(program),
                         QStringLiteral("--geometry"), geometry},
                        nullptr, path);
                }
            }
        } catch (const std::exception& error) {
            problem = QString::fromUtf8(error.what());
            return;
        }
        system.set_environment(QStringLiteral("DISPLAY"), QString::fromLatin1(x.display()));
        auto windows = platform::X11WindowPort::connect(x.display().constData());
        if (!windows) {
            problem = QStringLiteral("no connection to %1").arg(QString::fromLatin1(x.display()));
            return;
        }
        manager.emplace(WindowManagerContext{system, clock, waiter}, std::move(windows),
                        std::make_unique<platform::LinuxSystem>(x.display().toStdString()));
        if (!QTest::qWaitFor(
                [&] {
                    return manager->capture_snapshot({}).size() == PROGRAMS * WINDOWS_PER_PROGRAM;
                },
                30000))
            problem = QStringLiteral("the 50 windows did not all come up");
        if (!problem.isEmpty())
            return;
        for (const int program : {1, 5, 8})
            snapshot.push_back(manager->get_app_windows(program_name(program)).front());
        poker = xcb_connect(x.display().constData(), nullptr);
    }
    ~Desktop()
    {
        if (poker != nullptr)
            xcb_disconnect(poker);
    }

    // Changes a property of one client window, as a program does when its title changes; once
    // the server has answered, the event is on its way to every client watching.
    void poke()
    {
        const char name[] = "KORVANE_BENCH_CHANGE";
        auto* atom =
            xcb_intern_atom_reply(poker, xcb_intern_atom(poker, 0, sizeof name - 1, name), nullptr);
        const uint32_t value = ++changes;
        xcb_change_property(poker, XCB_PROP_MODE_REPLACE, poked, atom->atom, XCB_ATOM_CARDINAL, 32,
                            1, &value);
        std::free(atom);
        std::free(xcb_get_input_focus_reply(poker, xcb_get_input_focus(poker), nullptr));
    }

    QTemporaryDir programs;
    test::XDesktop x;
    test::SimulatedSystem system{Platform::Other};
    SteadyClock clock;
    EventLoopWaiter waiter;
    std::optional<PlatformWindowManager> manager;
    std::vector<WindowRecord> snapshot;
    QString problem;
    xcb_connection_t* poker = nullptr;
    xcb_window_t poked = 0;
    uint32_t changes = 0;
};

Desktop* desktop = nullptr;

bool ready(benchmark::State& state)
{
    if (!desktop->problem.isEmpty()) {
        state.SkipWithError(qPrintable(desktop->problem));
        return false;
    }
    return true;
}

void capture(benchmark::State& state, bool changed)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            desktop->poke();
            state.ResumeTiming();
        }
        const std::vector<WindowRecord> captured = desktop->manager->capture_snapshot({});
        if (captured.size() != PROGRAMS * WINDOWS_PER_PROGRAM)
            state.SkipWithError("the capture missed windows");
        benchmark::DoNotOptimize(captured.data());
    }
}

void capture_fifty_windows(benchmark::State& state)
{
    capture(state, true);
}
BENCHMARK(capture_fifty_windows)->Unit(benchmark::kMillisecond);

void capture_fifty_unchanged_windows(benchmark::State& state)
{
    capture(state, false);
}
BENCHMARK(capture_fifty_unchanged_windows)->Unit(benchmark::kMillisecond);

void restore_tick(benchmark::State& state)
{
    if (!ready(state))
        return;
    test::RememberedIdentities identities;
    for (auto _ : state) {
        int resolved = 0;
        for (const int program : {1, 5, 8})
            resolved +=
                desktop->manager->resolve_app_identity(program_name(program), identities, nullptr)
                    .has_value();
        const MovedWindowsRestoreResult result =
            desktop->manager->restore_moved_windows(desktop->snapshot, RESTORE_TOLERANCE, true, {});
        if (resolved != 3 || result.skipped != 3)
            state.SkipWithError("an application or window was not found");
        benchmark::DoNotOptimize(result.errors.data());
    }
}
BENCHMARK(restore_tick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<Desktop> made;
    return bench::run_benchmarks<QCoreApplication>(argc, argv, [&] {
        made = std::make_unique<Desktop>();
        desktop = made.get();
        if (!desktop->problem.isEmpty())
            std::fprintf(stderr, "bench_x11: no X desktop: %s\n", qPrintable(desktop->problem));
    });
}
