// A layout restore on a real X desktop (Xvfb and openbox), as a practice run starts it: three
// applications (copies of the test client, mapping their windows 0.3, 0.5 and 0.7 s after they
// start) and a saved layout for them, the third a program that insists on its own size, so that
// its record can never be reached. Per restore, with the default waits:
//   max_gap_ms         the longest time the event loop went without turning (a 1 ms heartbeat)
//   last_mapped_ms     from the start of the restore to the last window mapped
//   last_placed_ms     from the start of the restore to the last reachable window in its place
//   map_to_placed_ms   the longest time from a window being mapped to its being in its place
//   failed             records judged not in place at the end (1 expected)
// Windows are watched from a thread of their own on a connection of their own, every
// millisecond, so that the watching costs the event loop nothing. Skips with a message where
// Xvfb or openbox cannot be started.

#include "bench_main.h"
#include "platform/x11/linux_system.h"
#include "platform/x11/x11_window_port.h"
#include "practice/layout_restore.h"
#include "support/remembered_identities.h"
#include "support/simulated_system.h"
#include "support/x_desktop.h"
#include "window_management/app_identity_memory.h"
#include "window_management/platform_window_manager.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

using namespace korvane;
using WallClock = std::chrono::system_clock; // CLOCK_REALTIME, as the test client logs

namespace {

struct Application {
    QString name;
    QString title;
    QRect starts_at;
    QRect saved;
    int startup_delay_ms;
    bool keeps_size;
};

const Application APPLICATIONS[] = {
    {"scoreviewer", "Score", QRect(40, 40, 300, 200), QRect(100, 300, 420, 320), 300, false},
    {"tabplayer", "Tabs", QRect(80, 60, 300, 200), QRect(560, 300, 420, 320), 500, false},
    {"stubborn", "Notes", QRect(120, 80, 300, 200), QRect(1020, 300, 420, 320), 700, true},
};

QString saved_layout()
{
    QJsonArray records;
    for (const Application& application : APPLICATIONS) {
        const QRect& r = application.saved;
        const QJsonArray edges{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        records.append(QJsonObject{{"app", application.name},
                                   {"process_name", application.name},
                                   {"title", application.title},
                                   {"show_cmd", "normal"},
                                   {"x", r.x()},
                                   {"y", r.y()},
                                   {"width", r.width()},
                                   {"height", r.height()},
                                   {"index", 0},
                                   {"normal_rect", edges},
                                   {"current_rect", edges}});
    }
    return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

int drift(const QRect& a, const QRect& b)
{
    return std::max({std::abs(a.left() - b.left()), std::abs(a.top() - b.top()),
                     std::abs(a.right() - b.right()), std::abs(a.bottom() - b.bottom())});
}

// Watches the windows by title on a connection and thread of its own: when each was first in
// its saved place.
class Watcher {
public:
    explicit Watcher(const QByteArray& display)
        : c_(xcb_connect(display.constData(), nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        client_list_ = intern("_NET_CLIENT_LIST");
        extents_ = intern("_NET_FRAME_EXTENTS");
        thread_ = std::thread([this] { run(); });
    }
    ~Watcher()
    {
        stop_ = true;
        thread_.join();
        xcb_disconnect(c_);
    }

    std::map<QString, WallClock::time_point> placed()
    {
        std::lock_guard lock(mutex_);
        return placed_;
    }
    std::map<QString, QRect> frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    xcb_atom_t intern(const char* name)
    {
        auto* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, strlen(name), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    void run()
    {
        while (!stop_) {
            auto* list = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, root_, client_list_, XCB_ATOM_WINDOW, 0, 1024),
                nullptr);
            if (list != nullptr) {
                const auto* windows =
                    static_cast<const xcb_window_t*>(xcb_get_property_value(list));
                const int count = xcb_get_property_value_length(list) / 4;
                for (int i = 0; i < count; ++i)
                    look_at(windows[i]);
            }
            std::free(list);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void look_at(xcb_window_t window)
    {
        auto* name = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
        auto* extents = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, extents_, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (name != nullptr && geometry != nullptr && origin != nullptr) {
            const QString title =
                QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(name)),
                                    xcb_get_property_value_length(name));
            QRect frame(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
            if (extents != nullptr && xcb_get_property_value_length(extents) == 16) {
                const auto* e = static_cast<const quint32*>(xcb_get_property_value(extents));
                frame.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
            }
            for (const Application& application : APPLICATIONS) {
                if (application.title != title)
                    continue;
                std::lock_guard lock(mutex_);
                frames_[title] = frame;
                if (!placed_.count(title) && drift(frame, application.saved) <= RESTORE_TOLERANCE)
                    placed_[title] = WallClock::now();
            }
        }
        std::free(name);
        std::free(geometry);
        std::free(origin);
        std::free(extents);
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_atom_t client_list_ = 0;
    xcb_atom_t extents_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<QString, WallClock::time_point> placed_;
    std::map<QString, QRect> frames_;
    std::thread thread_;
};

// When each window was mapped, from the test clients' log.
std::map<QString, WallClock::time_point> mapped_from(const QString& log_path)
{
    std::map<QString, WallClock::time_point> mapped;
    QFile log(log_path);
    if (!log.open(QIODevice::ReadOnly))
        return mapped;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3)
            continue;
        const QString title = QString::fromUtf8(fields.mid(2).join(' '));
        const auto at = WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(
            std::chrono::duration<double>(fields[0].toDouble())));
        mapped.try_emplace(title, at);
    }
    return mapped;
}

struct Desktop {
    Desktop()
    {
        const QStringList missing = test::XDesktop::missing_programs();
        if (!missing.isEmpty()) {
            problem = QStringLiteral("needs %1").arg(missing.join(QStringLiteral(", ")));
            return;
        }
        try {
            x.start();
        } catch (const std::exception& error) {
            problem = QString::fromUtf8(error.what());
            return;
        }
        for (const Application& application : APPLICATIONS) {
            const QString path = programs.filePath(application.name);
            QFile::copy(test::XDesktop::test_client_program(), path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        }
        system.set_environment(QStringLiteral("DISPLAY"), QString::fromLatin1(x.display()));
        auto windows = platform::X11WindowPort::connect(x.display().constData());
        if (!windows) {
            problem = QStringLiteral("no connection to %1").arg(QString::fromLatin1(x.display()));
            return;
        }
        manager.emplace(WindowManagerContext{system, clock, waiter}, std::move(windows),
                        std::make_unique<platform::LinuxSystem>(x.display().toStdString()));
        map_log = programs.filePath(QStringLiteral("mapped.log"));
        qputenv("KORVANE_TEST_CLIENT_MAP_LOG", map_log.toLocal8Bit());
    }

    QTemporaryDir programs;
    test::XDesktop x;
    test::SimulatedSystem system{Platform::Other};
    SteadyClock clock;
    EventLoopWaiter waiter;
    std::optional<PlatformWindowManager> manager;
    test::RememberedIdentities identities;
    QString map_log;
    QString problem;
};

Desktop* desktop = nullptr;

double ms_between(WallClock::time_point from, WallClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void restore_while_applications_start(benchmark::State& state)
{
    if (!desktop->problem.isEmpty()) {
        state.SkipWithError(qPrintable(desktop->problem));
        return;
    }
    double max_gap_ms = 0, last_mapped_ms = 0, last_placed_ms = 0, map_to_placed_ms = 0;
    int failed = 0;
    bool all_placed = true;
    for (auto _ : state) {
        QFile::remove(desktop->map_log);
        Watcher watcher(desktop->x.display());
        std::vector<QProcess*> clients;
        const WallClock::time_point started = WallClock::now();
        for (const Application& application : APPLICATIONS) {
            const QRect& r = application.starts_at;
            QStringList arguments{
                "--title",
                application.title,
                "--geometry",
                QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()),
                "--startup-delay-ms",
                QString::number(application.startup_delay_ms)};
            if (application.keeps_size)
                arguments << "--keep-size";
            clients.push_back(
                &desktop->x.start_client(desktop->programs.filePath(application.name), arguments));
        }

        RestoreTokens tokens;
        RestoreOutcome outcome;
        QEventLoop loop;
        RestoreHooks hooks;
        hooks.outcome = [&](const RestoreOutcome& told) {
            outcome = told;
        };
        hooks.close_progress = [&] {
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        };
        LayoutRestore restore(
            LayoutRestore::Context{*desktop->manager, desktop->identities, desktop->clock, tokens},
            std::make_unique<QTimerTickSource>(), RestoreSettings{}, {}, std::move(hooks));

        QElapsedTimer since_beat;
        qint64 longest_gap = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout,
                         [&] { longest_gap = std::max(longest_gap, since_beat.restart()); });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit); // a restore ends within 90 s
        since_beat.start();
        heartbeat.start();
        restore.start(saved_layout(), QStringLiteral("Bench"), nullptr);
        loop.exec();
        heartbeat.stop();

        const auto placed = watcher.placed();
        const auto frames = watcher.frames();
        const auto mapped = mapped_from(desktop->map_log);
        max_gap_ms = std::max(max_gap_ms, double(longest_gap));
        failed = std::max(failed, outcome.failed);
        for (const Application& application : APPLICATIONS) {
            const auto map = mapped.find(application.title);
            if (map != mapped.end())
                last_mapped_ms = std::max(last_mapped_ms, ms_between(started, map->second));
            if (application.keeps_size)
                continue;
            const auto place = placed.find(application.title);
            const auto frame = frames.find(application.title);
            // Placed, and still there at the end.
            if (place == placed.end() || frame == frames.end() ||
                drift(frame->second, application.saved) > RESTORE_TOLERANCE) {
                all_placed = false;
                continue;
            }
            last_placed_ms = std::max(last_placed_ms, ms_between(started, place->second));
            if (map != mapped.end())
                map_to_placed_ms =
                    std::max(map_to_placed_ms, ms_between(map->second, place->second));
        }
        for (QProcess* client : clients)
            test::XDesktop::end(*client);
    }
    if (!all_placed)
        state.SkipWithError("a reachable window was not in its place at the end");
    state.counters["max_gap_ms"] = max_gap_ms;
    state.counters["last_mapped_ms"] = last_mapped_ms;
    state.counters["last_placed_ms"] = last_placed_ms;
    state.counters["map_to_placed_ms"] = map_to_placed_ms;
    state.counters["failed"] = failed;
}
BENCHMARK(restore_while_applications_start)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<Desktop> made;
    return bench::run_benchmarks<QCoreApplication>(argc, argv, [&] {
        made = std::make_unique<Desktop>();
        desktop = made.get();
        if (!desktop->problem.isEmpty())
            std::fprintf(stderr, "bench_layout_restore_x11: no X desktop: %s\n",
                         qPrintable(desktop->problem));
    });
}
