// The X11 ports against a real X server and window manager (Xvfb and openbox) with real
// clients: the test client, whose answers to close requests a test chooses, and xlogo, which sets
// no _NET_WM_PID. What the program sees is read through the window system over the ports; what
// only the adapter knows (its raw flags, its time limit, the processes' endings) from the ports.

#include "platform/x11/linux_system.h"
#include "platform/x11/x11_window_port.h"
#include "support/test_environment.h"
#include "support/x_desktop.h"
#include "window_management/window_manager.h"
#include "window_management/window_system.h"

#include <xcb/xcb.h>

#include <QProcess>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

namespace {

constexpr int WAIT_MS = 30000;

using test::drift;
using test::from_edges;

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The window's outer frame, read here without the adapter: the client's area in root
// coordinates grown by the frame extents the window manager publishes.
QRect frame_of(const QByteArray& display, quint32 window)
{
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_FRAME_EXTENTS";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    auto* origin = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    auto* extents = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    QRect frame;
    if (geometry != nullptr && origin != nullptr) {
        frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        if (extents != nullptr && xcb_get_property_value_length(extents) == 16) {
            const auto* e = static_cast<const quint32*>(xcb_get_property_value(extents));
            frame.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
        }
    }
    std::free(atom);
    std::free(geometry);
    std::free(origin);
    std::free(extents);
    xcb_disconnect(c);
    return frame;
}

} // namespace

class TestX11WindowSystem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void lists_other_programs_windows_with_pid_class_and_title();
    void never_lists_this_programs_own_windows();
    void windows_that_belong_to_others_are_reported_but_not_listed_data();
    void windows_that_belong_to_others_are_reported_but_not_listed();
    void the_listing_follows_changes_made_by_others_data();
    void the_listing_follows_changes_made_by_others();
    void place_data();
    void place();
    void place_keeps_a_terminal_to_its_character_cells();
    void placements_go_on_as_the_event_loop_runs();
    void a_placement_never_carried_out_is_given_up();
    void place_fails_for_a_window_that_is_gone();
    void close_requests_data();
    void close_requests();
    void minimize_all_minimises_every_other_window();
    void processes_of_the_user_and_their_ending();

private:
    std::optional<LiveWindow> listed(quint32 window);
    // Until the placements asked for are carried out or given up.
    bool settled();

    std::unique_ptr<test::XDesktop> desktop_;
    // Added to the steady clock that the window port reads: time a test lets pass at once.
    std::chrono::milliseconds skipped_{0};
    std::unique_ptr<platform::X11WindowPort> port_;
    std::unique_ptr<platform::LinuxSystem> system_;
    std::unique_ptr<WindowSystem> windows_;
};

void TestX11WindowSystem::initTestCase()
{
    const QStringList missing = test::XDesktop::missing_programs();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs %1").arg(missing.join(QStringLiteral(", ")))));
    desktop_ = std::make_unique<test::XDesktop>();
    desktop_->start();
    port_ = platform::X11WindowPort::connect(desktop_->display().constData(), [this] {
        return std::chrono::steady_clock::now() + skipped_;
    });
    QVERIFY(port_);
    system_ = std::make_unique<platform::LinuxSystem>(desktop_->display().toStdString());
    windows_ = std::make_unique<WindowSystem>(*port_, *system_);
}

void TestX11WindowSystem::cleanupTestCase()
{
    windows_.reset();
    system_.reset();
    port_.reset();
    desktop_.reset();
}

std::optional<LiveWindow> TestX11WindowSystem::listed(quint32 window)
{
    for (LiveWindow& live : windows_->visible_windows()) {
        if (live.handle == window)
            return std::move(live);
    }
    return std::nullopt;
}

bool TestX11WindowSystem::settled()
{
    return QTest::qWaitFor([&] { return windows_->placements_under_way() == 0; }, WAIT_MS);
}

void TestX11WindowSystem::lists_other_programs_windows_with_pid_class_and_title()
{
    QProcess* with_pid = nullptr;
    QProcess* without_pid = nullptr;
    const quint32 first = desktop_->start_test_client(
        {"--title", "  Étude in A  ", "--class", "Etude", "--geometry", "120,140,320,200"},
        &with_pid);
    const quint32 second =
        desktop_->start_test_client({"--title", "No pid here", "--no-pid"}, &without_pid);
    // xlogo has no _NET_WM_PID: its pid can only come from the server.
    QProcess& xlogo = desktop_->start_client("xlogo", {});

    std::optional<LiveWindow> logo;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (LiveWindow& live : windows_->visible_windows()) {
                if (live.record.class_name == "XLogo")
                    logo = std::move(live);
            }
            return logo.has_value();
        },
        WAIT_MS));
    QCOMPARE(logo->pid, xlogo.processId());
    QCOMPARE(logo->record.process_name, QStringLiteral("xlogo"));
    QCOMPARE(logo->record.app, QStringLiteral("xlogo"));
    QCOMPARE(logo->record.title, QStringLiteral("xlogo"));

    const auto one = listed(first);
    QVERIFY(one);
    QCOMPARE(one->pid, with_pid->processId());
    QCOMPARE(one->record.title, QStringLiteral("Étude in A"));
    QCOMPARE(one->record.class_name, QStringLiteral("Etude"));
    QCOMPARE(one->record.process_name, QStringLiteral("korvane_x11_test_client"));
    QCOMPARE(one->record.process_path, with_pid->program());
    QCOMPARE(one->record.show_cmd, QStringLiteral("normal"));
    QCOMPARE(one->record.index, 0);
    // The outer frame, as another client measures it; normal and current agree for a normal
    // window, and x, y, width and height follow the normal rectangle.
    const QRect frame = frame_of(desktop_->display(), first);
    QCOMPARE(from_edges(*one->record.current_rect), frame);
    QCOMPARE(one->record.normal_rect, one->record.current_rect);
    QCOMPARE(QRect(one->record.x, one->record.y, one->record.width, one->record.height), frame);
    QVERIFY(frame.width() >= 320 && frame.height() >= 200);
    const EdgeRect screen{0, 0, test::XDesktop::WIDTH, test::XDesktop::HEIGHT};
    QCOMPARE(one->record.monitor->monitor_rect, screen);

    // The port reports the title as the window has it; the window system trims it.
    const auto reported = port_->window(first);
    QVERIFY(reported);
    QCOMPARE(text(reported->title), QStringLiteral("  Étude in A  "));
    QVERIFY(reported->visible && !reported->owned && !reported->own);

    const auto two = listed(second);
    QVERIFY(two);
    QCOMPARE(two->pid, without_pid->processId());

    test::XDesktop::end(xlogo);
    test::XDesktop::end(*with_pid);
    test::XDesktop::end(*without_pid);
    QVERIFY(QTest::qWaitFor([&] { return !windows_->window(first); }, WAIT_MS));
}

void TestX11WindowSystem::never_lists_this_programs_own_windows()
{
    // A window of this process on a connection of its own: the server tells its pid even
    // without _NET_WM_PID.
    xcb_connection_t* c = xcb_connect(desktop_->display().constData(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t own = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const char title[] = "Korvane own window";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    xcb_map_window(c, own);
    xcb_flush(c);
    const quint32 other = desktop_->start_test_client({"--title", "Someone else"});

    // Once the other program's later window is listed, ours has been managed too.
    QVERIFY(QTest::qWaitFor([&] { return listed(other).has_value(); }, WAIT_MS));
    for (const LiveWindow& live : windows_->visible_windows()) {
        QVERIFY(live.handle != own);
        QVERIFY(live.pid != ::getpid());
    }
    QVERIFY(!windows_->window(own));
    const auto reported = port_->window(own);
    QVERIFY(reported);
    QVERIFY(reported->own);
    QCOMPARE(reported->pid, platform::ProcessId(::getpid()));
    xcb_disconnect(c);
}

void TestX11WindowSystem::windows_that_belong_to_others_are_reported_but_not_listed_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("owned");

    QTest::newRow("normal") << QStringList{"--type", "NORMAL"} << false;
    QTest::newRow("dialog") << QStringList{"--type", "DIALOG"} << false;
    QTest::newRow("utility palette") << QStringList{"--type", "UTILITY"} << true;
    // The placeholder stands for the main window's id.
    QTest::newRow("transient") << QStringList{"--transient-for", "main"} << true;
}

void TestX11WindowSystem::windows_that_belong_to_others_are_reported_but_not_listed()
{
    QFETCH(QStringList, options);
    QFETCH(bool, owned);
    QProcess* main_client = nullptr;
    QProcess* other_client = nullptr;
    const quint32 main = desktop_->start_test_client({"--title", "Main"}, &main_client);
    options.replaceInStrings(QStringLiteral("main"), QString::number(main));
    const quint32 other =
        desktop_->start_test_client(QStringList{"--title", "Other"} + options, &other_client);

    // The client list holds both once the window manager manages the later one.
    std::optional<platform::TopLevelWindow> reported;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (platform::TopLevelWindow& window : port_->top_level_windows()) {
                if (window.id == other)
                    reported = std::move(window);
            }
            return reported.has_value();
        },
        WAIT_MS));
    QVERIFY(reported->visible);
    QCOMPARE(reported->owned, owned);
    QVERIFY(!reported->own);
    QCOMPARE(listed(other).has_value(), !owned);
    QVERIFY(listed(main));
    test::XDesktop::end(*other_client);
    test::XDesktop::end(*main_client);
}

enum class Change { Title, Move, Minimize, Close };

void TestX11WindowSystem::the_listing_follows_changes_made_by_others_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("title") << Change::Title;
    QTest::newRow("moved") << Change::Move;
    QTest::newRow("minimised") << Change::Minimize;
    QTest::newRow("closed") << Change::Close;
}

void TestX11WindowSystem::the_listing_follows_changes_made_by_others()
{
    // The adapter keeps its last listing until the server tells of a change; every kind of
    // change must reach it.
    QFETCH(Change, change);
    QProcess* client = nullptr;
    const quint32 window = desktop_->start_test_client(
        {"--title", "Before", "--geometry", "300,300,200,150"}, &client);
    QVERIFY(QTest::qWaitFor([&] { return listed(window).has_value(); }, WAIT_MS));
    const WindowRecord before = listed(window)->record;

    std::function<bool()> seen;
    switch (change) {
    case Change::Title: {
        xcb_connection_t* c = xcb_connect(desktop_->display().constData(), nullptr);
        auto intern = [&](const QByteArray& name) {
            auto* reply = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
            const xcb_atom_t atom = reply->atom;
            std::free(reply);
            return atom;
        };
        const char title[] = "After";
        // Checked, so that the server has carried it out before this connection closes.
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, intern("_NET_WM_NAME"),
                                           intern("UTF8_STRING"), 8, sizeof title - 1, title));
        std::free(error);
        xcb_disconnect(c);
        QVERIFY(!error);
        seen = [&] {
            return listed(window)->record.title == QStringLiteral("After");
        };
        break;
    }
    case Change::Move: {
        QProcess& tool = desktop_->start_client(
            "wmctrl", {"-i", "-r", QString::number(window), "-e", "0,800,500,200,150"});
        QVERIFY(test::XDesktop::ended(tool));
        seen = [&] {
            return listed(window)->record.current_rect != before.current_rect;
        };
        break;
    }
    case Change::Minimize: {
        QProcess& tool =
            desktop_->start_client("xdotool", {"windowminimize", QString::number(window)});
        QVERIFY(test::XDesktop::ended(tool));
        seen = [&] {
            return listed(window)->record.show_cmd == QStringLiteral("minimized");
        };
        break;
    }
    case Change::Close:
        test::XDesktop::end(*client);
        seen = [&] {
            return !listed(window).has_value();
        };
        break;
    }
    QVERIFY(QTest::qWaitFor(seen, WAIT_MS));
    test::XDesktop::end(*client);
}

void TestX11WindowSystem::place_data()
{
    QTest::addColumn<WindowState>("from");
    QTest::addColumn<WindowState>("to");
    QTest::addColumn<QString>("show_cmd");

    QTest::newRow("normal to normal") << WindowState::Normal << WindowState::Normal << "normal";
    QTest::newRow("normal to maximized")
        << WindowState::Normal << WindowState::Maximized << "maximized";
    QTest::newRow("normal to minimized")
        << WindowState::Normal << WindowState::Minimized << "minimized";
    QTest::newRow("maximized to normal")
        << WindowState::Maximized << WindowState::Normal << "normal";
    QTest::newRow("maximized to minimized")
        << WindowState::Maximized << WindowState::Minimized << "minimized";
    QTest::newRow("minimized to normal")
        << WindowState::Minimized << WindowState::Normal << "normal";
    QTest::newRow("minimized to minimized")
        << WindowState::Minimized << WindowState::Minimized << "minimized";
    QTest::newRow("minimized to maximized")
        << WindowState::Minimized << WindowState::Maximized << "maximized";
}

void TestX11WindowSystem::place()
{
    QFETCH(WindowState, from);
    QFETCH(WindowState, to);
    QFETCH(QString, show_cmd);
    QProcess* client = nullptr;
    const quint32 window =
        desktop_->start_test_client({"--title", "Placed", "--geometry", "50,60,300,200"}, &client);
    QVERIFY(QTest::qWaitFor([&] { return listed(window).has_value(); }, WAIT_MS));
    const QRect first(700, 500, 420, 330);
    const QRect target(200, 150, 500, 400);
    QVERIFY(windows_->place(window, first, from));
    QVERIFY(settled());

    // Asked while the window manager is stopped: place() only asks, and every step that needs
    // the window manager to have acted goes on once it has.
    desktop_->pause_window_manager();
    const bool asked = windows_->place(window, target, to);
    const int under_way = windows_->placements_under_way();
    desktop_->resume_window_manager();
    QVERIFY(asked);
    QCOMPARE(under_way, 1);
    QVERIFY(settled());

    const auto placed = windows_->window(window);
    QVERIFY(placed);
    QCOMPARE(placed->record.show_cmd, show_cmd);
    const QRect frame = frame_of(desktop_->display(), window);
    if (to == WindowState::Normal) {
        QVERIFY2(drift(frame, target) <= RESTORE_TOLERANCE, qPrintable(QDebug::toString(frame)));
    } else if (to == WindowState::Maximized) {
        QVERIFY(frame.width() > target.width() && frame.height() > target.height());
        // The rectangle it comes back to is the one placed before maximising.
        QVERIFY(drift(from_edges(*placed->record.normal_rect), target) <= RESTORE_TOLERANCE);
        // And the window manager kept it: un-maximised, the window is there.
        QVERIFY(
            windows_->place(window, from_edges(*placed->record.normal_rect), WindowState::Normal));
        QVERIFY(settled());
        QVERIFY(drift(frame_of(desktop_->display(), window), target) <= RESTORE_TOLERANCE);
    } else {
        // Moved before it was minimised: shown again by the user, it is in its place.
        QProcess& tool = desktop_->start_client("wmctrl", {"-i", "-a", QString::number(window)});
        QVERIFY(test::XDesktop::ended(tool));
        QVERIFY(QTest::qWaitFor(
            [&] { return listed(window)->record.show_cmd == QStringLiteral("normal"); }, WAIT_MS));
        // openbox animates the window back from the task bar's corner.
        QRect shown;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         shown = frame_of(desktop_->display(), window);
                         return drift(shown, target) <= RESTORE_TOLERANCE;
                     },
                     WAIT_MS),
                 qPrintable(QDebug::toString(shown)));
    }
    test::XDesktop::end(*client);
}

void TestX11WindowSystem::place_keeps_a_terminal_to_its_character_cells()
{
    // xterm resizes only in whole character cells: the size asked for is rounded, and placing
    // must still count as done rather than wait in vain for the exact size.
    QProcess& xterm = desktop_->start_client("xterm", {"-geometry", "60x20+40+40"});
    std::optional<LiveWindow> terminal;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (LiveWindow& live : windows_->visible_windows()) {
                if (live.record.class_name == "XTerm")
                    terminal = std::move(live);
            }
            return terminal.has_value();
        },
        WAIT_MS));
    QCOMPARE(terminal->pid, xterm.processId());
    QCOMPARE(terminal->record.process_name, QStringLiteral("xterm"));
    const QRect target(333, 222, 517, 389);

    QVERIFY(windows_->place(terminal->handle, target, WindowState::Normal));
    QVERIFY(settled());

    const QRect frame = frame_of(desktop_->display(), quint32(terminal->handle));
    QCOMPARE(frame.topLeft(), target.topLeft());
    QVERIFY2(drift(frame, target) <= RESTORE_TOLERANCE, qPrintable(QDebug::toString(frame)));
    test::XDesktop::end(xterm);
}

void TestX11WindowSystem::placements_go_on_as_the_event_loop_runs()
{
    // Nobody lists or counts anything after asking: the window system reads the port's events
    // as they come, and each step of the placement follows the one the window manager carried
    // out (here the move, then the maximising).
    QProcess* client = nullptr;
    const quint32 window = desktop_->start_test_client(
        {"--title", "Carried on", "--geometry", "60,70,300,200"}, &client);
    QVERIFY(QTest::qWaitFor([&] { return listed(window).has_value(); }, WAIT_MS));
    const QRect target(400, 300, 420, 330);

    desktop_->pause_window_manager();
    const bool asked = windows_->place(window, target, WindowState::Maximized);
    desktop_->resume_window_manager();

    QVERIFY(asked);
    QRect frame;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     frame = frame_of(desktop_->display(), window);
                     return frame.width() > target.width() && frame.height() > target.height();
                 },
                 WAIT_MS),
             qPrintable(QDebug::toString(frame)));
    QCOMPARE(windows_->placements_under_way(), 0);
    test::XDesktop::end(*client);
}

void TestX11WindowSystem::a_placement_never_carried_out_is_given_up()
{
    QProcess* client = nullptr;
    const quint32 window =
        desktop_->start_test_client({"--title", "Stuck", "--geometry", "80,90,300,200"}, &client);
    QVERIFY(QTest::qWaitFor([&] { return listed(window).has_value(); }, WAIT_MS));
    const QRect before = frame_of(desktop_->display(), window);

    desktop_->pause_window_manager();
    const bool asked = port_->place(window, {600, 400, 900, 600}, platform::ShowState::Normal);
    const int waiting = port_->placements_under_way();
    // The port's time limit passes with nothing happening meanwhile.
    skipped_ += platform::X11WindowPort::PLACE_WAIT;
    const int after_its_time = port_->placements_under_way();
    const QRect after = frame_of(desktop_->display(), window);
    desktop_->resume_window_manager();
    QVERIFY(asked);
    QCOMPARE(waiting, 1);
    QCOMPARE(after_its_time, 0);
    QCOMPARE(after, before);
    test::XDesktop::end(*client);
}

void TestX11WindowSystem::place_fails_for_a_window_that_is_gone()
{
    QProcess* client = nullptr;
    const quint32 window = desktop_->start_test_client({"--title", "Going"}, &client);
    test::XDesktop::end(*client);
    QVERIFY(QTest::qWaitFor([&] { return !windows_->window(window); }, WAIT_MS));
    QVERIFY(!windows_->place(window, QRect(0, 0, 300, 200), WindowState::Normal));
    QVERIFY(!windows_->request_close(window));
    QVERIFY(!windows_->minimize(window));
}

void TestX11WindowSystem::close_requests_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("ends");

    QTest::newRow("closes") << "closes" << true << true;
    QTest::newRow("asks first") << "asks" << true << false;
    // No WM_DELETE_WINDOW: closing could only kill it, so it is left alone.
    QTest::newRow("refuses") << "refuses" << false << false;
}

void TestX11WindowSystem::close_requests()
{
    QFETCH(QString, mode);
    QFETCH(bool, offered);
    QFETCH(bool, ends);
    QProcess* client = nullptr;
    const quint32 window =
        desktop_->start_test_client({"--title", "Closing", "--close-mode", mode}, &client);
    QVERIFY(QTest::qWaitFor([&] { return listed(window).has_value(); }, WAIT_MS));

    QCOMPARE(windows_->request_close(window), offered);

    if (ends) {
        QVERIFY(test::XDesktop::ended(*client));
        QCOMPARE(client->exitCode(), 0);
    } else {
        // Still there after the window manager has had the request: a later request is
        // handled only after this one.
        QVERIFY(windows_->minimize(window));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto live = windows_->window(window);
                return live && live->record.show_cmd == QStringLiteral("minimized");
            },
            WAIT_MS));
        QCOMPARE(client->state(), QProcess::Running);
        QVERIFY(windows_->process_exists(client->processId()));
        test::XDesktop::end(*client);
    }
}

void TestX11WindowSystem::minimize_all_minimises_every_other_window()
{
    QProcess* one = nullptr;
    QProcess* two = nullptr;
    const quint32 first = desktop_->start_test_client({"--title", "One"}, &one);
    const quint32 second = desktop_->start_test_client({"--title", "Two"}, &two);
    QVERIFY(QTest::qWaitFor([&] { return listed(first) && listed(second); }, WAIT_MS));

    windows_->minimize_all();

    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto windows = windows_->visible_windows();
            return !windows.empty() &&
                   std::all_of(windows.begin(), windows.end(), [](const auto& w) {
                       return w.record.show_cmd == QStringLiteral("minimized");
                   });
        },
        WAIT_MS));
    // Minimised windows are still listed.
    QVERIFY(listed(first) && listed(second));
    test::XDesktop::end(*one);
    test::XDesktop::end(*two);
}

void TestX11WindowSystem::processes_of_the_user_and_their_ending()
{
    QProcess* client = nullptr;
    desktop_->start_test_client({"--title", "Ending"}, &client);
    const qint64 pid = client->processId();
    const auto processes = system_->processes();
    const auto entry = std::find_if(processes.begin(), processes.end(),
                                    [&](const platform::ProcessInfo& p) { return p.pid == pid; });
    QVERIFY(entry != processes.end());
    QCOMPARE(text(entry->name), QStringLiteral("korvane_x11_test_client"));
    QCOMPARE(text(entry->path), client->program());
    // Where it runs: started by this test, for the test's display, in this login session.
    QCOMPARE(entry->parent, platform::ProcessId(::getpid()));
    QCOMPARE(text(entry->display.value_or("(unreadable)")),
             QString::fromLatin1(desktop_->display()));
    QCOMPARE(text(system_->desktop_session().display), QString::fromLatin1(desktop_->display()));
    QCOMPARE(text(entry->session), text(system_->desktop_session().session));
    // Read on its own, it is the same process.
    const auto single = system_->process(pid);
    QVERIFY(single);
    QCOMPARE(text(single->path), text(entry->path));
    QVERIFY(single->display == entry->display);
    QVERIFY(system_->process_exists(pid));

    QCOMPARE(system_->terminate_process(pid), platform::Termination::Ended);
    QVERIFY(test::XDesktop::ended(*client));
    QCOMPARE(client->exitStatus(), QProcess::CrashExit); // ended by the signal
    QVERIFY(!system_->process_exists(pid));
    QCOMPARE(system_->terminate_process(pid), platform::Termination::Gone);
    QVERIFY(!system_->process(pid));

    // A child that has ended but is not yet reaped (a zombie) no longer runs: clean-up must not
    // wait for it.
    const pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    siginfo_t info{};
    QCOMPARE(::waitid(P_PID, id_t(zombie), &info, WEXITED | WNOWAIT), 0);
    const auto now = system_->processes();
    const bool listed_zombie = std::any_of(
        now.begin(), now.end(), [&](const platform::ProcessInfo& p) { return p.pid == zombie; });
    const bool zombie_exists = system_->process_exists(zombie);
    const platform::Termination zombie_ended = system_->terminate_process(zombie);
    ::waitpid(zombie, nullptr, 0);
    QVERIFY(!listed_zombie);
    QVERIFY(!zombie_exists);
    QCOMPARE(zombie_ended, platform::Termination::Gone);
}

KORVANE_TEST_MAIN(TestX11WindowSystem)
#include "tst_x11_window_system.moc"
