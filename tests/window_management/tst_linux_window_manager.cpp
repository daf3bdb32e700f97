// The Linux window manager on a real X desktop (Xvfb and openbox): layouts captured and put
// back, applications closed politely and left alone when they offer no polite close, and the
// factory's choice of manager.

#include "core/errors.h"
#include "support/log_capture.h"
#include "support/simulated_system.h"
#include "support/test_environment.h"
#include "support/x_desktop.h"
#include "window_management/linux_window_manager.h"
#include "window_management/window_helpers.h"
#include "window_management/window_manager_factory.h"

#include <xcb/xcb.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvane;

namespace {

constexpr int WAIT_MS = 30000;

using test::drift;
using test::from_edges;

} // namespace

class TestLinuxWindowManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void the_factory_makes_the_x11_manager_where_a_display_answers();
    void a_pure_wayland_session_keeps_the_fallbacks();
    void capture_then_restore_after_being_moved_away();
    void cleanup_closes_politely_and_leaves_refusing_programs_alone();
    void minimize_all_windows_minimises_the_other_programs();

private:
    // A copy of the test client under its own name, for a process name of its own.
    QString client_named(const QString& name);
    // The wmctrl tool on the desktop, run to its end.
    void wmctrl(const QStringList& arguments);
    WindowRecord live_record(LinuxWindowManager& manager, const QString& app, const QString& title);

    std::unique_ptr<test::XDesktop> desktop_;
    QTemporaryDir programs_;
    std::unique_ptr<test::SimulatedSystem> system_;
    SteadyClock clock_;
    EventLoopWaiter waiter_;
    std::unique_ptr<WindowManager> manager_;
};

void TestLinuxWindowManager::initTestCase()
{
    const QStringList missing = test::XDesktop::missing_programs();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs %1").arg(missing.join(QStringLiteral(", ")))));
    desktop_ = std::make_unique<test::XDesktop>();
    desktop_->start();
    system_ = std::make_unique<test::SimulatedSystem>(Platform::Other);
    system_->set_environment("DISPLAY", QString::fromLatin1(desktop_->display()));
    manager_ = make_window_manager({*system_, clock_, waiter_});
}

void TestLinuxWindowManager::cleanupTestCase()
{
    manager_.reset();
    system_.reset();
    desktop_.reset();
}

QString TestLinuxWindowManager::client_named(const QString& name)
{
    const QString path = programs_.filePath(name);
    if (!QFile::exists(path)) {
        QFile::copy(test::XDesktop::test_client_program(), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

void TestLinuxWindowManager::wmctrl(const QStringList& arguments)
{
    QProcess& tool = desktop_->start_client("wmctrl", arguments);
    QVERIFY(test::XDesktop::ended(tool));
    QCOMPARE(tool.exitCode(), 0);
}

WindowRecord TestLinuxWindowManager::live_record(LinuxWindowManager& manager, const QString& app,
                                                 const QString& title)
{
    for (const WindowRecord& record : manager.capture_snapshot({app})) {
        if (record.title == title)
            return record;
    }
    return {};
}

void TestLinuxWindowManager::the_factory_makes_the_x11_manager_where_a_display_answers()
{
    QVERIFY(dynamic_cast<LinuxWindowManager*>(manager_.get()));
    QVERIFY(manager_->check_accessibility_permissions());
}

void TestLinuxWindowManager::a_pure_wayland_session_keeps_the_fallbacks()
{
    test::SimulatedSystem wayland(Platform::Other);
    wayland.set_environment("WAYLAND_DISPLAY", "wayland-0");
    test::LogCapture log;
    const auto manager = make_window_manager({wayland, clock_, waiter_});
    QVERIFY_THROWS_EXCEPTION(NotImplementedError,
                             manager->cleanup_previous_item({"vlc"}, CLEANUP_TIMEOUT));
    QCOMPARE(log.messages("print").size(), 1);
    QVERIFY(log.messages("print").front().contains("Wayland"));
    QVERIFY(!minimize_all_windows(*manager));
}

void TestLinuxWindowManager::capture_then_restore_after_being_moved_away()
{
    auto& manager = dynamic_cast<LinuxWindowManager&>(*manager_);
    const QString app = QStringLiteral("layout-player");
    QProcess* first = nullptr;
    QProcess* second = nullptr;
    const quint32 score = desktop_->start_test_client(
        {"--title", "Score", "--geometry", "100,120,400,300"}, &first, client_named(app));
    const quint32 recording = desktop_->start_test_client(
        {"--title", "Recording", "--geometry", "600,200,360,240"}, &second, client_named(app));
    QVERIFY(QTest::qWaitFor([&] { return manager.get_app_windows(app).size() == 2; }, WAIT_MS));
    // Seen normal first, so that the maximised one's normal rectangle is known.
    const QRect recording_normal = from_edges(*live_record(manager, app, "Recording").normal_rect);
    wmctrl({"-i", "-r", QString::number(recording), "-b", "add,maximized_vert,maximized_horz"});
    QVERIFY(QTest::qWaitFor(
        [&] { return live_record(manager, app, "Recording").show_cmd == "maximized"; }, WAIT_MS));

    const std::vector<WindowRecord> layout = manager.capture_snapshot({app});
    QCOMPARE(layout.size(), 2u);
    const WindowRecord saved_score = live_record(manager, app, "Score");
    QCOMPARE(from_edges(*live_record(manager, app, "Recording").normal_rect), recording_normal);

    // The user moves both away and takes the second out of its maximised state.
    wmctrl({"-i", "-r", QString::number(score), "-e", "0,900,600,300,200"});
    wmctrl({"-i", "-r", QString::number(recording), "-b", "remove,maximized_vert,maximized_horz"});
    wmctrl({"-i", "-r", QString::number(recording), "-e", "0,50,500,300,200"});
    QVERIFY(QTest::qWaitFor(
        [&] {
            const WindowRecord moved = live_record(manager, app, "Score");
            return moved.show_cmd &&
                   drift(from_edges(*moved.normal_rect), from_edges(*saved_score.normal_rect)) >
                       RESTORE_TOLERANCE;
        },
        WAIT_MS));

    int restored_calls = 0;
    const MovedWindowsRestoreResult result =
        manager.restore_moved_windows(layout, RESTORE_TOLERANCE, true, [&] { ++restored_calls; });

    QCOMPARE(result.restored, 2);
    QCOMPARE(result.failed, 0);
    QCOMPARE(restored_calls, 2);
    // Asked only: the window manager carries the placements out as the event loop runs.
    QVERIFY(QTest::qWaitFor([&] { return manager.placements_under_way() == 0; }, WAIT_MS));
    const LayoutCheck check = manager.check_snapshot(layout, RESTORE_TOLERANCE);
    QCOMPARE(check.in_place, 2);
    QVERIFY(check.off_place.isEmpty());
    QVERIFY(check.missing_apps.isEmpty());
    const WindowRecord back = live_record(manager, app, "Score");
    QVERIFY(drift(from_edges(*back.current_rect), from_edges(*saved_score.current_rect)) <=
            RESTORE_TOLERANCE);
    const WindowRecord maximised = live_record(manager, app, "Recording");
    QCOMPARE(maximised.show_cmd, QStringLiteral("maximized"));
    QVERIFY(drift(from_edges(*maximised.normal_rect), recording_normal) <= RESTORE_TOLERANCE);

    // Nothing drifted since: a second pass leaves both alone.
    const MovedWindowsRestoreResult again =
        manager.restore_moved_windows(layout, RESTORE_TOLERANCE, true, {});
    QCOMPARE(again.skipped, 2);
    QCOMPARE(again.restored, 0);
    test::XDesktop::end(*first);
    test::XDesktop::end(*second);
}

void TestLinuxWindowManager::cleanup_closes_politely_and_leaves_refusing_programs_alone()
{
    QProcess* closer = nullptr;
    QProcess* refuser = nullptr;
    const quint32 closing =
        desktop_->start_test_client({"--title", "Closer"}, &closer, client_named("closer"));
    desktop_->start_test_client({"--title", "Refuser", "--close-mode", "refuses"}, &refuser,
                                client_named("refuser"));
    QVERIFY(QTest::qWaitFor(
        [&] { return manager_->is_app_running("closer") && manager_->is_app_running("refuser"); },
        WAIT_MS));
    Q_UNUSED(closing);

    const CleanupResult result =
        manager_->cleanup_previous_item({"closer", "refuser"}, CLEANUP_TIMEOUT);

    QCOMPARE(result.requested, QStringList({"closer", "refuser"}));
    QCOMPARE(result.closed, QStringList({"closer"}));
    QCOMPARE(result.still_running, QStringList({"refuser"}));
    QVERIFY(test::XDesktop::ended(*closer));
    QCOMPARE(closer->exitStatus(), QProcess::NormalExit); // it closed itself, nothing killed it
    QCOMPARE(refuser->state(), QProcess::Running);
    test::XDesktop::end(*refuser);
}

void TestLinuxWindowManager::minimize_all_windows_minimises_the_other_programs()
{
    QProcess* one = nullptr;
    desktop_->start_test_client({"--title", "Minimise me"}, &one, client_named("minimised"));
    QVERIFY(QTest::qWaitFor([&] { return manager_->get_app_windows("minimised").size() == 1; },
                            WAIT_MS));

    QVERIFY(minimize_all_windows(*manager_));

    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto windows = manager_->get_app_windows("minimised");
            return windows.size() == 1 && windows.front().show_cmd == "minimized";
        },
        WAIT_MS));
    test::XDesktop::end(*one);
}

KORVANE_TEST_MAIN(TestLinuxWindowManager)
#include "tst_linux_window_manager.moc"
