// The process's one window manager, and the fallback contract of operations a platform does
// not provide.

#include "core/errors.h"
#include "support/simulated_system.h"
#include "support/simulated_time.h"
#include "support/test_environment.h"
#include "window_management/window_manager_factory.h"

using namespace korvane;

class TestWindowManager : public QObject {
    Q_OBJECT

private slots:
    void one_manager_per_process();
    void unavailable_operations_raise_the_fallback_error();
};

void TestWindowManager::one_manager_per_process()
{
    QCOMPARE(&get_manager(), &get_manager());
}

void TestWindowManager::unavailable_operations_raise_the_fallback_error()
{
    // Until this platform has a manager of its own, every caller must be able to fall back.
    test::SimulatedSystem system(Platform::Other);
    test::SimulatedClock clock;
    test::SimulatedWaiter waiter(clock);
    const std::unique_ptr<WindowManager> made = make_window_manager({system, clock, waiter});
    WindowManager& manager = *made;
    test::TemporaryStore library;
    StoredAppIdentities identities(library.store());
    const PlaylistItem item;
    QVERIFY_THROWS_EXCEPTION(NotImplementedError,
                             manager.cleanup_previous_item({"vlc.exe"}, CLEANUP_TIMEOUT));
    QVERIFY_THROWS_EXCEPTION(NotImplementedError,
                             manager.launch_and_restore(item, {}, {}, {}, APP_WAIT_TIMEOUT));
    QVERIFY_THROWS_EXCEPTION(
        NotImplementedError,
        manager.wait_for_apps_and_restore(std::vector<WindowRecord>{}, {}, APP_WAIT_TIMEOUT));
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, manager.minimize_browser_if_not_needed(item));
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, manager.close_apps({}));
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, manager.is_app_running("vlc.exe"));
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, manager.check_accessibility_permissions());
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, manager.get_running_apps());
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, manager.get_app_windows("vlc.exe"));
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, manager.restore_snapshot({}, true, {}));
    QVERIFY_THROWS_EXCEPTION(NotImplementedError,
                             manager.restore_moved_windows({}, RESTORE_TOLERANCE, true, {}));
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, manager.capture_snapshot({}));
    QVERIFY_THROWS_EXCEPTION(NotImplementedError, manager.snapshot_before_launch());
    QVERIFY_THROWS_EXCEPTION(NotImplementedError,
                             manager.resolve_app_identity("vlc.exe", identities, nullptr));
    QVERIFY(waiter.waits.empty());
}

KORVANE_TEST_MAIN(TestWindowManager)
#include "tst_window_manager.moc"
