// The layout restore: placing windows as soon as they appear, waiting for the layout's
// applications, the safety and per-application delays, window stability, Skip, the time limit,
// supersession, drift correction, the judged outcome and how every ending (also an error)
// closes the progress and runs the completion action.

#include "practice/layout_restore.h"

#include "core/errors.h"
#include "core/preferences.h"
#include "window_management/app_identity_memory.h"

#include "support/simulated_system.h"
#include "support/simulated_ticks.h"
#include "support/test_environment.h"

#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <cmath>
#include <map>

using namespace korvane;
using namespace korvane::test;

namespace {

// Applications that start running at a given time, under a runtime name, with windows whose
// titles a test may keep changing.
class FakeManager final : public WindowManager {
public:
    FakeManager(WindowManagerContext context, const SimulatedClock& clock)
        : WindowManager(context)
        , clock_(clock)
    {
    }

    std::optional<QString>
    resolve_app_identity(const QString& app, AppIdentityMemory&,
                         const std::shared_ptr<const LaunchBaseline>&) override
    {
        const auto from = runs_from.find(app);
        if (from == runs_from.end() || !reached(from->second))
            return std::nullopt;
        return runtime_of.value(app, app);
    }

    std::vector<WindowRecord> get_app_windows(const QString& runtime) override
    {
        if (windows_fail)
            throw std::runtime_error("window listing broke");
        WindowRecord window;
        window.app = runtime;
        window.index = 1;
        window.title = restless.contains(runtime)
                           ? QStringLiteral("Loading %1").arg(++title_changes_)
                           : QStringLiteral("Document");
        return {window};
    }

    RestoreResult restore_snapshot(const std::vector<WindowRecord>& snapshot, bool,
                                   const WindowRestoredCallback&) override
    {
        RestoreResult result;
        for (const WindowRecord& record : snapshot) {
            const auto shown = windows_from.find(record.app);
            if (shown != windows_from.end() && !reached(shown->second)) {
                result.missing_apps << record.app;
                continue;
            }
            restores << QStringLiteral("%1@%2").arg(record.app).arg(now_ms());
        }
        return result;
    }

    MovedWindowsRestoreResult restore_moved_windows(const std::vector<WindowRecord>&, int, bool,
                                                    const WindowRestoredCallback&) override
    {
        ++verifications;
        MovedWindowsRestoreResult result;
        result.restored = drifted;
        return result;
    }

    int placements_under_way() override { return reached(busy_until) ? 0 : 1; }

    LayoutCheck check_snapshot(const std::vector<WindowRecord>& snapshot, int) override
    {
        LayoutCheck check;
        for (const WindowRecord& record : snapshot) {
            if (off_place.contains(record.app))
                check.off_place << record.title;
            else
                ++check.in_place;
        }
        return check;
    }

    // The time in seconds, to the millisecond, as the restores are listed.
    double now_ms() const { return std::round(clock_.now().count() * 1000.0) / 1000.0; }

    std::map<QString, Seconds> runs_from;
    std::map<QString, Seconds> windows_from; // later than the process, when set
    Seconds busy_until{0.0};                 // placements under way until then
    QStringList off_place;                   // applications whose window does not get there
    QMap<QString, QString> runtime_of;
    QStringList restless;
    bool windows_fail = false;
    int drifted = 0;
    QStringList restores; // "{runtime}@{seconds}"
    int verifications = 0;

private:
    // Tick times are whole milliseconds; the clock adds them up in floating point.
    bool reached(Seconds at) const { return clock_.now() + Seconds(0.0005) >= at; }

    const SimulatedClock& clock_;
    int title_changes_ = 0;
};

class NoIdentities final : public AppIdentityMemory {
public:
    std::optional<AppIdentity> recall(const QString&) override { return std::nullopt; }
    void remember(const QString&, const AppIdentity&) override {}
};

QString layout_of(const QStringList& apps)
{
    QStringList records;
    for (const QString& app : apps)
        records
            << QStringLiteral(
                   R"({"app":"%1","title":"Document","x":10,"y":20,"width":300,"height":200,"index":1})")
                   .arg(app);
    return u'[' + records.join(u',') + u']';
}

// A restore on a simulated loop; `events` records what the owner was told, in order.
struct RestoreRig {
    SimulatedLoop loop;
    SimulatedSystem system{Platform::Other};
    SimulatedWaiter waiter{loop.clock};
    FakeManager manager{{system, loop.clock, waiter}, loop.clock};
    NoIdentities identities;
    RestoreTokens tokens;
    QStringList events;
    QStringList labels;
    RestoreSettings settings;
    QVariantMap delays;
    std::vector<std::unique_ptr<LayoutRestore>> restores;
    std::vector<RestoreOutcome> outcomes;
    double finished_at = -1;

    LayoutRestore& start(const QString& layout, const QString& name = QStringLiteral("Set"))
    {
        RestoreHooks hooks;
        hooks.progress = [this](const QString& text) {
            labels << text;
        };
        hooks.close_progress = [this, name] {
            events << "close " + name;
        };
        hooks.outcome = [this, name](const RestoreOutcome& outcome) {
            events << "outcome " + name;
            outcomes.push_back(outcome);
        };
        hooks.finished = [this, name] {
            events << "finished " + name;
            finished_at = manager.now_ms();
        };
        hooks.completion = [this, name] {
            events << "completion " + name;
        };
        hooks.status = [this](const QString& text, int) {
            events << text;
        };
        restores.push_back(std::make_unique<LayoutRestore>(
            LayoutRestore::Context{manager, identities, loop.clock, tokens}, loop.make_ticks(),
            settings, delays, std::move(hooks)));
        restores.back()->start(layout, name, nullptr);
        return *restores.back();
    }

    void run_until(double seconds)
    {
        loop.run_until(Seconds(seconds));
        QCoreApplication::processEvents(); // the completion runs on the next turn
    }
};

const QStringList ENDED{"close Set", "outcome Set", "finished Set", "completion Set"};

// The steps of the ending, without the status messages between them.
QStringList ending(const QStringList& events)
{
    return events.filter(QRegularExpression("^(close|outcome|finished|completion) "));
}

} // namespace

class TestLayoutRestore : public QObject {
    Q_OBJECT

private slots:
    void restores_each_app_once_settled_data();
    void restores_each_app_once_settled();
    void settings_are_clamped_data();
    void settings_are_clamped();
    void delay_lookup_data();
    void delay_lookup();
    void nothing_to_wait_for_ends_at_once_data();
    void nothing_to_wait_for_ends_at_once();
    void skip_restores_what_runs_data();
    void skip_restores_what_runs();
    void time_limit_data();
    void time_limit();
    void superseded_restore_stays_away_data();
    void superseded_restore_stays_away();
    void errors_end_through_the_finishing_step();
    void a_window_is_placed_as_soon_as_it_appears();
    void the_outcome_tells_what_went_wrong_data();
    void the_outcome_tells_what_went_wrong();
    void the_end_waits_for_placements_under_way_data();
    void the_end_waits_for_placements_under_way();
    void drift_is_reported();
};

// When each application is put back: after it runs, the global delay, its own delay and the
// polls that show its windows unchanged.
void TestLayoutRestore::restores_each_app_once_settled_data()
{
    QTest::addColumn<int>("poll_ms");
    QTest::addColumn<int>("stable_polls");
    QTest::addColumn<double>("global_delay");
    QTest::addColumn<QVariantMap>("delays");
    QTest::addColumn<QStringList>("expected");

    // Each is placed at the first look after it runs (0.04 and 1.0). Both run from the tick at
    // 1.0: the global delay ends at 3.0, the own delays at 5.0, where the first signature is
    // taken; the second, equal one comes a poll later and they are put back again.
    QTest::newRow("defaults") << 500 << 2 << 2.0 << QVariantMap()
                              << QStringList{"editor@0.04", "viewer@1", "editor@5.5", "viewer@5.5"};
    QTest::newRow("own delay") << 500 << 2 << 2.0 << QVariantMap{{"editor", 0.0}}
                               << QStringList{"editor@0.04", "viewer@1", "editor@3.5",
                                              "viewer@5.5"};
    QTest::newRow("three stable polls")
        << 500 << 3 << 2.0 << QVariantMap()
        << QStringList{"editor@0.04", "viewer@1", "editor@6", "viewer@6"};
    QTest::newRow("no delays, one poll")
        << 100 << 1 << 0.0 << QVariantMap{{"editor", 0}, {"viewer", 0}}
        << QStringList{"editor@0.04", "viewer@1", "editor@1", "viewer@1"};
}

void TestLayoutRestore::restores_each_app_once_settled()
{
    QFETCH(int, poll_ms);
    QFETCH(int, stable_polls);
    QFETCH(double, global_delay);
    QFETCH(QVariantMap, delays);
    QFETCH(QStringList, expected);

    RestoreRig rig;
    rig.settings = {std::chrono::milliseconds(poll_ms), stable_polls, Seconds(global_delay)};
    rig.delays = delays;
    rig.manager.runs_from = {{"editor", Seconds(0.0)}, {"viewer", Seconds(1.0)}};
    rig.start(layout_of({"editor", "viewer", "CompactTimer"}));
    rig.run_until(60);

    // Both wait for the later one to run before the global delay starts.
    QCOMPARE(rig.manager.restores, expected);
    QCOMPARE(rig.manager.verifications, 1);
    QCOMPARE(rig.events, ENDED);
    QCOMPARE(rig.labels.last(), QStringLiteral("Restore complete"));
}

void TestLayoutRestore::settings_are_clamped_data()
{
    QTest::addColumn<int>("poll_ms");
    QTest::addColumn<int>("stable_polls");
    QTest::addColumn<double>("global_delay");
    QTest::addColumn<int>("read_poll_ms");
    QTest::addColumn<int>("read_stable_polls");
    QTest::addColumn<double>("read_global_delay");
    QTest::newRow("too small") << 20 << 0 << -3.0 << 100 << 1 << 0.0;
    QTest::newRow("too large") << 2000000000 << 1000000 << 1e10 << 10000 << 20 << 60.0;
}

void TestLayoutRestore::settings_are_clamped()
{
    QFETCH(int, poll_ms);
    QFETCH(int, stable_polls);
    QFETCH(double, global_delay);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "korvane-test", "restore");
    settings.clear();
    prefs::write(settings, prefs::RESTORE_POLL_INTERVAL_MS, poll_ms);
    prefs::write(settings, prefs::RESTORE_STABLE_POLLS_REQUIRED, stable_polls);
    prefs::write(settings, prefs::RESTORE_GLOBAL_DELAY_SEC, global_delay);
    const RestoreSettings read = RestoreSettings::read(settings);
    QTEST(int(read.poll_interval.count()), "read_poll_ms");
    QTEST(read.stable_polls_required, "read_stable_polls");
    QTEST(read.global_delay.count(), "read_global_delay");
}

void TestLayoutRestore::delay_lookup_data()
{
    QTest::addColumn<QVariantMap>("delays");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<double>("delay");

    QTest::newRow("exact") << QVariantMap{{"Editor", "3.5"}} << QStringList{"Editor"} << 3.5;
    QTest::newRow("letters-only key")
        << QVariantMap{{"Guitar Pro 8", 4}} << QStringList{"GuitarPro"} << 4.0;
    QTest::newRow("under the configured application")
        << QVariantMap{{"/opt/tabs/Tabber", 1}} << QStringList{"tabber-bin", "/opt/tabs/Tabber"}
        << 1.0;
    QTest::newRow("configured as a path, stored as the running name")
        << QVariantMap{{"Tabber", 1.5}} << QStringList{"tabber-bin", "/opt/tabs/Tabber"} << 1.5;
    QTest::newRow("stored without .exe")
        << QVariantMap{{"Reaper", 0.5}}
        << QStringList{"reaper.exe", "C:\\Program Files\\REAPER\\reaper.exe"} << 0.5;
    QTest::newRow("none") << QVariantMap{{"Other", 9}} << QStringList{"Editor"} << 2.0;
    QTest::newRow("not a number") << QVariantMap{{"Editor", "soon"}} << QStringList{"Editor"}
                                  << 2.0;
    QTest::newRow("far too long") << QVariantMap{{"Editor", 1e10}} << QStringList{"Editor"} << 60.0;
    QTest::newRow("negative") << QVariantMap{{"editor", -5}} << QStringList{"Editor"} << 0.0;
}

void TestLayoutRestore::delay_lookup()
{
    QFETCH(QVariantMap, delays);
    QFETCH(QStringList, names);
    QFETCH(double, delay);
    QCOMPARE(app_restore_delay(delays, names, 2.0), delay);
}

void TestLayoutRestore::nothing_to_wait_for_ends_at_once_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("empty") << "[]";
    QTest::newRow("timer only") << layout_of({"CompactTimer"});
    QTest::newRow("no application name") << layout_of({""});
    QTest::newRow("corrupt") << "[{\"app\": 3";
    QTest::newRow("unreadable record") << "[{\"app\":\"editor\",\"x\":\"left\"}]";
}

void TestLayoutRestore::nothing_to_wait_for_ends_at_once()
{
    QFETCH(QString, layout);
    RestoreRig rig;
    rig.start(layout);
    QCoreApplication::processEvents();
    QCOMPARE(rig.events, ENDED);
    QVERIFY(rig.restores.back()->is_done());
    QVERIFY(rig.manager.restores.isEmpty());
}

void TestLayoutRestore::skip_restores_what_runs_data()
{
    QTest::addColumn<double>("skip_at");
    QTest::addColumn<QStringList>("expected");
    // The editor runs from 0.6 and is placed at the next look, 0.62; the viewer at 3.0. Skip
    // takes effect at the next tick: a quick look while a window is still to be placed, else
    // the next poll.
    QTest::newRow("before anything runs") << 0.2 << QStringList();
    QTest::newRow("one running") << 1.2 << QStringList{"editor@0.62", "editor@1.24"};
    QTest::newRow("global delay") << 3.2
                                  << QStringList{"editor@0.62", "viewer@3", "editor@3.5",
                                                 "viewer@3.5"};
}

void TestLayoutRestore::skip_restores_what_runs()
{
    QFETCH(double, skip_at);
    QFETCH(QStringList, expected);
    RestoreRig rig;
    rig.manager.runs_from = {{"editor", Seconds(0.6)}, {"viewer", Seconds(3.0)}};
    LayoutRestore& restore = rig.start(layout_of({"editor", "viewer"}));
    rig.run_until(skip_at);
    restore.skip();
    rig.run_until(60);
    QCOMPARE(rig.manager.restores, expected);
    QCOMPARE(rig.labels.filter("Rescue restore applied").size(), 1);
    QCOMPARE(rig.manager.verifications, 1);
    QCOMPARE(ending(rig.events), ENDED);
}

void TestLayoutRestore::time_limit_data()
{
    QTest::addColumn<QStringList>("restless");
    QTest::addColumn<bool>("viewer_runs");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("an application never runs")
        << QStringList() << false << QStringList{"editor@0.04", "editor@90"};
    QTest::newRow("titles never settle")
        << QStringList{"viewer"} << true
        << QStringList{"editor@0.04", "viewer@0.04", "editor@5", "editor@90", "viewer@90"};
}

void TestLayoutRestore::time_limit()
{
    QFETCH(QStringList, restless);
    QFETCH(bool, viewer_runs);
    QFETCH(QStringList, expected);
    RestoreRig rig;
    rig.manager.runs_from = {{"editor", Seconds(0.0)}};
    if (viewer_runs)
        rig.manager.runs_from["viewer"] = Seconds(0.0);
    rig.manager.restless = restless;
    rig.start(layout_of({"editor", "viewer"}));
    rig.run_until(89.9);
    // A settled application is put back while the other keeps the restore waiting.
    QCOMPARE(rig.manager.restores, expected.mid(0, expected.size() - (viewer_runs ? 2 : 1)));
    QVERIFY(rig.events.isEmpty());
    rig.run_until(200);
    // The best effort puts back every application that runs again.
    QCOMPARE(rig.manager.restores, expected);
    QCOMPARE(rig.labels.filter("Timeout reached").size(), 1);
    QCOMPARE(ending(rig.events), ENDED);
}

// A newer restore takes over: the older one closes its box at its next tick and never moves a
// window, minimises the window or runs its completion action, wherever it was.
void TestLayoutRestore::superseded_restore_stays_away_data()
{
    QTest::addColumn<double>("second_at");
    QTest::addColumn<QStringList>("first_restores");
    QTest::addColumn<bool>("first_finished");
    QTest::newRow("while waiting") << 1.0 << QStringList{"editor@0.04"} << false;
    QTest::newRow("in the finishing pause")
        << 5.05 << QStringList{"editor@0.04", "editor@5"} << false;
    QTest::newRow("completion not yet run")
        << 5.15 << QStringList{"editor@0.04", "editor@5"} << true;
}

void TestLayoutRestore::superseded_restore_stays_away()
{
    QFETCH(double, second_at);
    QFETCH(QStringList, first_restores);
    QFETCH(bool, first_finished);
    RestoreRig rig;
    rig.manager.runs_from = {{"editor", Seconds(0.0)}};
    rig.start(layout_of({"editor"}), "First");
    rig.loop.run_until(Seconds(second_at)); // no event-loop turn: a completion may be pending
    rig.start(layout_of({"viewer"}), "Second");
    rig.run_until(60);

    QCOMPARE(rig.manager.restores, first_restores);
    QCOMPARE(rig.events.contains("finished First"), first_finished);
    QVERIFY(!rig.events.contains("completion First"));
    QVERIFY(rig.events.contains("close First"));
    QVERIFY(rig.restores.front()->is_done());
    QVERIFY(!rig.restores.back()->is_done()); // the viewer never runs
}

void TestLayoutRestore::errors_end_through_the_finishing_step()
{
    RestoreRig rig;
    rig.manager.runs_from = {{"editor", Seconds(0.0)}};
    rig.manager.windows_fail = true;
    rig.start(layout_of({"editor"}));
    rig.run_until(60);
    QCOMPARE(ending(rig.events), ENDED);
    // Placed on sight; the listing broke before it was put back once settled.
    QCOMPARE(rig.manager.restores, QStringList{"editor@0.04"});
    QCOMPARE(rig.outcomes.size(), 1u);
    QCOMPARE(rig.outcomes.front().text(),
             QStringLiteral("Layout could not be restored: window listing broke"));
}

void TestLayoutRestore::drift_is_reported()
{
    RestoreRig rig;
    rig.manager.runs_from = {{"editor", Seconds(0.0)}};
    rig.manager.drifted = 2;
    rig.start(layout_of({"editor"}));
    rig.run_until(60);
    QCOMPARE(rig.events, (QStringList{"Adjusted 2 window(s) for 'Set'", "close Set", "outcome Set",
                                      "finished Set", "completion Set"}));
}

void TestLayoutRestore::a_window_is_placed_as_soon_as_it_appears()
{
    // The process runs at once, its window shows at 2.01: it is placed at the next quick look,
    // not at the end of the waits, and not looked for again once placed.
    RestoreRig rig;
    rig.manager.runs_from = {{"editor", Seconds(0.0)}};
    rig.manager.windows_from = {{"editor", Seconds(2.01)}};
    rig.start(layout_of({"editor"}));
    rig.run_until(4.9);
    QCOMPARE(rig.manager.restores, QStringList{"editor@2.04"});
    rig.run_until(60);
    QCOMPARE(rig.manager.restores, (QStringList{"editor@2.04", "editor@5"}));
    QCOMPARE(ending(rig.events), ENDED);
}

void TestLayoutRestore::the_outcome_tells_what_went_wrong_data()
{
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<QStringList>("off_place");
    QTest::addColumn<int>("placed");
    QTest::addColumn<QString>("text");

    QTest::newRow("all in place") << QStringList{"editor", "viewer"} << QStringList() << 2
                                  << "Restore complete";
    QTest::newRow("a window elsewhere")
        << QStringList{"editor", "viewer"} << QStringList{"viewer"} << 1
        << "Layout restored with problems: 1 window could not be placed";
    QTest::newRow("an application never ran")
        << QStringList{"editor"} << QStringList() << 1
        << "Layout restored with problems: not running: viewer";
    QTest::newRow("both") << QStringList{"viewer"} << QStringList{"viewer"} << 0
                          << "Layout restored with problems: 1 window could not be placed; not "
                             "running: editor";
}

void TestLayoutRestore::the_outcome_tells_what_went_wrong()
{
    QFETCH(QStringList, running);
    QFETCH(QStringList, off_place);
    QFETCH(int, placed);
    QFETCH(QString, text);
    RestoreRig rig;
    for (const QString& app : running)
        rig.manager.runs_from[app] = Seconds(0.0);
    rig.manager.off_place = off_place;
    rig.start(layout_of({"editor", "viewer"}));
    rig.run_until(200);

    QCOMPARE(rig.outcomes.size(), 1u);
    const RestoreOutcome& outcome = rig.outcomes.front();
    QCOMPARE(outcome.placed, placed);
    QCOMPARE(outcome.text(), text);
    QCOMPARE(rig.labels.last(), text);
    // The owner hears of a problem in its status line too, before the restore ends.
    const bool complete = text == QStringLiteral("Restore complete");
    QCOMPARE(rig.events.contains(text), !complete);
    QCOMPARE(ending(rig.events), ENDED);
}

// After the final verification the restore waits, looking quickly, for the placements it asked
// for, at least the finishing pause and at most the settle limit, and judges then.
void TestLayoutRestore::the_end_waits_for_placements_under_way_data()
{
    QTest::addColumn<double>("busy_until");
    QTest::addColumn<double>("finished_at");
    QTest::newRow("none") << 0.0 << 5.15;
    QTest::newRow("carried out at 5.6") << 5.6 << 5.63;
    QTest::newRow("never done") << 1000.0 << 7.03;
}

void TestLayoutRestore::the_end_waits_for_placements_under_way()
{
    QFETCH(double, busy_until);
    QFETCH(double, finished_at);
    RestoreRig rig;
    rig.manager.runs_from = {{"editor", Seconds(0.0)}};
    rig.manager.busy_until = Seconds(busy_until);
    rig.start(layout_of({"editor"}));
    rig.run_until(60);
    QCOMPARE(rig.finished_at, finished_at);
    QCOMPARE(ending(rig.events), ENDED);
}

KORVANE_TEST_MAIN(TestLayoutRestore)
#include "tst_layout_restore.moc"
