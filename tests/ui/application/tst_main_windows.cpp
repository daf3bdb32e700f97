// Start-up's main windows: which one is shown, and the steps that other parts plug in.

#include "core/preferences.h"
#include "support/simulated_system.h"
#include "support/simulated_time.h"
#include "support/widget_test_main.h"
#include "ui/application/main_windows.h"
#include "ui/practice/practice_window.h"
#include "window_management/window_manager_factory.h"

#include <QSettings>

using namespace korvane;

class TestMainWindows : public QObject {
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
};

void TestMainWindows::steps_data()
{
    QTest::addColumn<bool>("minimize_on_launch");
    QTest::newRow("minimize on launch") << true;
    QTest::newRow("leave other windows alone") << false;
}

void TestMainWindows::steps()
{
    QFETCH(bool, minimize_on_launch);
    prefs::write(*prefs::open_scope(prefs::scope::PRACTICE_WINDOW), prefs::MINIMIZE_ON_LAUNCH,
                 minimize_on_launch);
    test::TemporaryStore library;
    test::SimulatedSystem system(Platform::Other);
    test::SimulatedClock clock;
    test::SimulatedWaiter waiter(clock);
    const auto manager = make_window_manager({system, clock, waiter});

    int minimized = 0;
    QList<QWidget*> onboarding_parents;
    QList<QWidget*> update_parents;
    StartupSteps steps;
    steps.minimize_other_windows = [&] { ++minimized; };
    steps.show_accessibility_onboarding = [&](QWidget* parent) { onboarding_parents << parent; };
    steps.check_for_updates = [&](QWidget* parent) { update_parents << parent; };
    steps.update_check_delay = std::chrono::milliseconds(0);

    MainWindows windows(library.store(), *manager, steps);
    QCOMPARE(minimized, minimize_on_launch ? 1 : 0);
    windows.show_first();

    QWidget* practice = &windows.practice();
    QVERIFY(practice->isVisible());
    QCOMPARE(practice->windowTitle(), QStringLiteral("Korvane - Practice Session"));
    QCOMPARE(onboarding_parents, QList<QWidget*>{practice});
    QVERIFY(update_parents.isEmpty()); // scheduled, not run at once
    QTRY_COMPARE(update_parents, QList<QWidget*>{practice});
}

KORVANE_WIDGET_TEST_MAIN(TestMainWindows)
#include "tst_main_windows.moc"
