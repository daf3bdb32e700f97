// The compact timer's previous and next buttons over a real practice window: what they name,
// which entry they move to, and that nothing is relaunched when there is nowhere to go.

#include "ui/practice/practice_window.h"

#include "audio/fake_audio_output.h"
#include "core/database/store.h"
#include "ui/practice/practice_playlist_model.h"
#include "window_management/window_manager_factory.h"

#include "support/library_fixture.h"
#include "support/simulated_system.h"
#include "support/simulated_ticks.h"
#include "support/simulated_time.h"
#include "support/widget_test_main.h"
#include "timer_library.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

QPushButton* face_button(QWidget& parent, const QString& face)
{
    for (auto* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == face)
            return button;
    }
    return nullptr;
}

QProgressDialog* shown_progress()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* progress = qobject_cast<QProgressDialog*>(widget);
            progress && progress->isVisible())
            return progress;
    }
    return nullptr;
}

// "Daily" lists Alpha, Beta (a web link) and Gamma; "Other" lists only Gamma.
struct PlaylistSession {
    TemporaryStore db;
    FakeAudioOutput::State audio;
    SimulatedSystem system{Platform::Other};
    SimulatedClock clock;
    SimulatedWaiter waiter{clock};
    std::unique_ptr<WindowManager> window_manager = make_window_manager({system, clock, waiter});
    CountingAlarm alarm;
    qint64 daily = 0;
    qint64 other = 0;
    std::vector<qint64> entries;
    std::unique_ptr<PracticeWindow> window;

    PlaylistSession()
    {
        Store& store = db.store();
        const Asset alpha = add_file(store, "Alpha");
        const Asset beta = add_link(store, "Beta");
        const Asset gamma = add_file(store, "Gamma");
        daily = store.create_playlist("Daily").id;
        store.add_to_playlist(daily, {alpha.id, beta.id, gamma.id});
        other = store.create_playlist("Other").id;
        store.add_to_playlist(other, {gamma.id});
        for (const PlaylistItem& entry : store.playlist_items(daily))
            entries.push_back(entry.id);

        window = std::make_unique<PracticeWindow>(
            store, *window_manager,
            std::make_unique<MetronomeEngine>(44100, 4, std::make_unique<FakeAudioOutput>(audio)));
        window->set_timer_services([this] {
            TimerServices services;
            services.alarm = &alarm;
            services.clock = &clock;
            services.ticks = std::make_unique<ManualTicks>(clock);
            services.scroll_ticks = std::make_unique<ManualTicks>(clock);
            services.placement_ticks = std::make_unique<ManualTicks>(clock);
            services.metronome = std::make_unique<MetronomeEngine>(
                44100, 4, std::make_unique<FakeAudioOutput>(audio));
            return services;
        });
        // Runs that open every file at once and wait on simulated time.
        PracticeRunServices run;
        run.clock = &clock;
        run.waiter = &waiter;
        run.restore_ticks = [this] {
            return std::make_unique<ManualTicks>(clock);
        };
        run.open_file = [](const QString&, const std::optional<QString>&) {
            OpenResult opened;
            opened.success = true;
            return opened;
        };
        window->set_run_services(std::move(run));
        window->_load_playlist(daily);
    }

    void select(int row)
    {
        window->pl_items_view()->setCurrentIndex(window->pl_items_model()->index(row, 0));
    }

    // The compact timer of the entry at `row`.
    TimerDialog& launch(int row)
    {
        select(row);
        window->_on_start_practice_click();
        return *window->timer_dialog();
    }
};

// A listing whose applications of the last launch are still open.
class OpenAppsOwner final : public FakeOwner {
public:
    using FakeOwner::FakeOwner;

    std::optional<PlaylistItem> entry_beside(qint64, int offset) override
    {
        return offset > 0 ? next : std::nullopt;
    }
    bool select_entry(qint64) override { return true; }
    bool has_open_practice_apps() const override { return true; }
    void launch_timer_later(std::unique_ptr<QProgressDialog> progress) override
    {
        busy_texts << (progress ? progress->labelText() : QString());
    }

    std::optional<PlaylistItem> next;
    QStringList busy_texts;
};

} // namespace

class TstTimerNavigation : public QObject {
    Q_OBJECT

private slots:
    void buttons_name_the_entries_beside_the_timers_own_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<bool>("previous_enabled");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("next_enabled");
        QTest::newRow("first") << 0 << "Previous (none)" << false << "Next: Beta" << true;
        QTest::newRow("middle") << 1 << "Previous: Alpha" << true << "Next: Gamma" << true;
        QTest::newRow("last") << 2 << "Previous: Beta" << true << "Next (none)" << false;
    }

    void buttons_name_the_entries_beside_the_timers_own()
    {
        QFETCH(int, row);
        PlaylistSession session;
        TimerDialog& timer = session.launch(row);
        QPushButton* previous = face_button(timer, "⏮");
        QPushButton* next = face_button(timer, "⏭");
        QTEST(previous->toolTip(), "previous");
        QTEST(previous->isEnabled(), "previous_enabled");
        QTEST(next->toolTip(), "next");
        QTEST(next->isEnabled(), "next_enabled");
        QVERIFY(!previous->accessibleName().isEmpty());
        QVERIFY(!next->accessibleName().isEmpty());
    }

    // An owner that lists no entries leaves the buttons with their plain descriptions.
    void timer_without_listing_keeps_plain_tooltips()
    {
        Library library;
        FakeOwner owner(library.db.store());
        TimerServices services;
        services.owner = &owner;
        CountingAlarm alarm;
        services.alarm = &alarm;
        TimerDialog timer(std::move(services), 5, "Scales", library.asset_entry);
        timer._switch_to_compact();
        QCOMPARE(face_button(timer, "⏮")->toolTip(), QStringLiteral("Previous playlist item"));
        QCOMPARE(face_button(timer, "⏭")->toolTip(), QStringLiteral("Next playlist item"));
        QVERIFY(face_button(timer, "⏭")->isEnabled());
    }

    void busy_box_tells_that_the_open_applications_close()
    {
        Library library;
        OpenAppsOwner owner(library.db.store());
        owner.next = library.db->get_playlist_item_by_id(library.collection_entry);
        CountingAlarm alarm;
        TimerServices services;
        services.owner = &owner;
        services.alarm = &alarm;
        TimerDialog timer(std::move(services), 5, "Scales", library.asset_entry);
        timer._switch_to_compact();
        face_button(timer, "⏭")->click();
        QCOMPARE(owner.busy_texts,
                 QStringList{"Preparing your practice session…\n\nClosing the previous item — "
                             "‘Etudes’ is up next."});
        QVERIFY(!timer.isVisible());
    }

    void buttons_launch_the_entry_beside_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("target_row");
        QTest::addColumn<QString>("busy_text");
        QTest::newRow("next") << "⏭" << 2 << "Preparing your practice session…\n\nOpening ‘Gamma’…";
        QTest::newRow("previous") << "⏮" << 0
                                  << "Preparing your practice session…\n\nOpening ‘Alpha’…";
    }

    void buttons_launch_the_entry_beside()
    {
        QFETCH(QString, face);
        QFETCH(int, target_row);
        QFETCH(QString, busy_text);
        PlaylistSession session;
        QPointer<TimerDialog> first = &session.launch(1);
        face_button(*first, face)->click();

        QProgressDialog* progress = shown_progress();
        QVERIFY(progress);
        QCOMPARE(progress->labelText(), busy_text);
        QTRY_VERIFY(!first);
        const qint64 target = session.entries.at(target_row);
        QVERIFY(session.window->timer_dialog());
        QCOMPARE(session.window->timer_dialog()->playlist_item_id(), target);
        QCOMPARE(session.window->current_playlist_item_id(), target);
        QVERIFY(session.window->timer_dialog()->is_compact());
        QTRY_VERIFY(!shown_progress());
    }

    // The user looked at another row of the practice window while practising: the timer still
    // moves on from its own entry.
    void navigation_counts_from_the_timers_entry()
    {
        PlaylistSession session;
        QPointer<TimerDialog> first = &session.launch(0);
        session.select(2);
        face_button(*first, "⏭")->click();
        QTRY_VERIFY(!first);
        QCOMPARE(session.window->timer_dialog()->playlist_item_id(), session.entries.at(1));
    }

    void nowhere_to_go_keeps_the_running_timer_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("load_other_playlist");
        QTest::newRow("next at the last row") << 2 << 1 << false;
        QTest::newRow("previous at the first row") << 0 << -1 << false;
        QTest::newRow("entry no longer listed") << 2 << -1 << true;
    }

    // Relaunching the same entry would close and reopen its applications and lose the count.
    void nowhere_to_go_keeps_the_running_timer()
    {
        QFETCH(int, row);
        QFETCH(int, offset);
        QFETCH(bool, load_other_playlist);
        PlaylistSession session;
        QPointer<TimerDialog> timer = &session.launch(row);
        timer->_toggle_compact_timer(false);
        if (load_other_playlist)
            session.window->_load_playlist(session.other);

        if (offset < 0)
            timer->_navigate_previous();
        else
            timer->_navigate_next();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        QVERIFY(timer);
        QCOMPARE(session.window->timer_dialog(), timer.data());
        QVERIFY(timer->isVisible());
        QVERIFY(timer->timer().is_running());
        QVERIFY(!shown_progress());
    }
};

KORVANE_WIDGET_TEST_MAIN(TstTimerNavigation)
#include "tst_timer_navigation.moc"
