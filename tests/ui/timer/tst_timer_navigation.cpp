// The compact timer's previous and next buttons: what they name, that they hand the session the
// entry beside the timer's own once the timer is put away, and, over a real practice session and
// window, which entry is launched and that nothing is relaunched when there is nowhere to go.

#include "ui/practice/practice_window.h"
#include "ui/timer/timer_dialog.h"

#include "audio/fake_audio_output.h"
#include "core/database/store.h"
#include "practice/practice_session.h"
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

#include <utility>

using namespace korvane;
using namespace korvane::test;

namespace {

// Matches on the exact text of the button face and returns the first hit among all descendants, or
// null when no button shows that face.
QPushButton* face_button(QWidget& parent, const QString& face)
{
    for (auto* button : parent.findChildren<QPushButton*>()) {
        if (button->text() == face)
            return button;
    }
    return nullptr;
}

// "Daily" lists Alpha, Beta (a web link) and Gamma; "Other" lists only Gamma. Launches open every
// file at once, without an application; their steps, the counts and the timers' flashes run on the
// simulated loop.
struct PlaylistSession {
    // Members are destroyed in reverse order, so the window goes before the session it was built
    // on, and both go before the window manager, the loop and the store. Keep the waiter after the
    // loop, whose clock it takes, and the window manager after the system, loop and waiter. The
    // lambdas below capture this object, so it must stay where it was built and not be copied or
    // moved.
    TemporaryStore db;
    FakeAudioOutput::State audio;
    SimulatedSystem system{Platform::Other};
    SimulatedLoop loop;
    SimulatedWaiter waiter{loop.clock};
    std::unique_ptr<WindowManager> window_manager =
        make_window_manager({system, loop.clock, waiter});
    CountingAlarm alarm;
    qint64 daily = 0;
    qint64 other = 0;
    std::vector<qint64> entries;
    std::unique_ptr<PracticeSession> session;
    std::unique_ptr<PracticeWindow> window;
    QStringList progress_texts;

    PlaylistSession()
    {
        Store& store = db.store();
        const Asset alpha = add_existing_file("Alpha");
        const Asset beta = add_link(store, "Beta");
        const Asset gamma = add_existing_file("Gamma");
        daily = store.create_playlist("Daily").id;
        store.add_to_playlist(daily, {alpha.id, beta.id, gamma.id});
        other = store.create_playlist("Other").id;
        store.add_to_playlist(other, {gamma.id});
        // Entry ids in playlist order, so entries.at(row) is the entry shown at that row of
        // "Daily": 0 is Alpha, 1 is Beta, 2 is Gamma. These are ids of playlist entries, not of
        // assets; Gamma is a single asset with one entry in each playlist.
        for (const PlaylistItem& entry : store.playlist_items(daily))
            entries.push_back(entry.id);

        PracticeSessionServices services;
        services.clock = &loop.clock;
        // A factory rather than a single tick source: each call makes a new one, and all of them
        // run on the one simulated loop. The count uses the same factory.
        services.ticks = [this] {
            return loop.make_ticks();
        };
        services.count_ticks = services.ticks;
        // Every open succeeds at once, whatever the path or application, so a launch is never held
        // up by a failed file.
        services.open_file = [](const QString&, const std::optional<QString>&) {
            OpenResult opened;
            opened.success = true;
            return opened;
        };
        services.metronome =
            std::make_unique<MetronomeEngine>(44100, 4, std::make_unique<FakeAudioOutput>(audio));
        services.alarm = &alarm;
        // The services are moved into the session here, so anything they need has to be set above
        // this line.
        session = std::make_unique<PracticeSession>(store, *window_manager, std::move(services));
        // Connected before any launch, so the texts are recorded from the first one on. Tests
        // clear the list when they want only what came later.
        QObject::connect(
            session.get(), &PracticeSession::launch_progress,
            [this](const QString&, const QString& text, bool) { progress_texts << text; });

        window = std::make_unique<PracticeWindow>(*session);
        // Called for a fresh set of services, since tick sources are handed over to the timer that
        // gets them. The clock and the alarm are shared with the session, so timer and session
        // agree on the time.
        window->set_timer_services([this] {
            TimerServices timer;
            timer.alarm = &alarm;
            timer.clock = &loop.clock;
            timer.scroll_ticks = loop.make_ticks();
            timer.placement_ticks = loop.make_ticks();
            timer.metronome_ticks = [this] {
                return loop.make_ticks();
            };
            return timer;
        });
        session->load_playlist(daily);
    }

    // A launch opens only files that exist on the (simulated) system.
    Asset add_existing_file(const QString& name)
    {
        // "Alpha" becomes "/library/Alpha.pdf", registered with the simulated system only; nothing
        // is written to disk.
        const QString path = QStringLiteral("/library/") + name + QStringLiteral(".pdf");
        system.add_file(path);
        return *db->add_asset(name, path, QStringLiteral("application/pdf"));
    }

    void select(int row)
    {
        window->pl_items_view()->setCurrentIndex(window->pl_items_model()->index(row, 0));
    }

    // Lets the queued requests, the launch's steps and the deletions they leave run.
    void settle()
    {
        // Thirty rounds of one simulated second each, without real waiting. Events are handled
        // before each step of the clock, so work queued by one second's ticks has run before the
        // next second begins.
        for (int second = 0; second < 30; ++second) {
            QCoreApplication::processEvents();
            // processEvents() does not deliver deleteLater() requests when no event loop is
            // running around it, so they are sent explicitly. Without this a closed timer would
            // linger and the QPointer checks would fail.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            loop.run_until(loop.clock.now() + Seconds(1));
        }
        // One more pass for whatever the last simulated second posted.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The compact timer of the entry at `row`.
    TimerDialog& launch(int row)
    {
        select(row);
        window->_on_start_practice_click();
        settle();
        // The reference is good only while the window keeps this timer. Tests that may replace it
        // hold it in a QPointer instead.
        return *window->timer_dialog();
    }
};

// Records what the timer asks of its session, and in which state the timer was when it asked.
class MovingOwner final : public FakeOwner {
public:
    MovingOwner(Store& store, std::vector<PlaylistItem> listed)
        : FakeOwner(store)
        , listed_(std::move(listed))
    {
    }

    // The target is computed as a signed number, so stepping back from row 0 gives -1 and is
    // refused instead of wrapping round to a huge index. With two entries, row 1 and offset 1 give
    // 2, which is past the end. An unknown entry id also yields nothing.
    std::optional<PlaylistItem> entry_beside(qint64 entry_id, int offset) override
    {
        for (size_t row = 0; row < listed_.size(); ++row) {
            const auto target = qint64(row) + offset;
            if (listed_[row].id == entry_id && target >= 0 && target < qint64(listed_.size()))
                return listed_[size_t(target)];
        }
        return std::nullopt;
    }
    // Only records the request and moves nothing, so the timer survives and the test can inspect
    // it afterwards. The state is noted at the moment of the call, for example "closed|still",
    // because looking later could not show which came first.
    void move_to_entry(qint64 entry_id) override
    {
        moves.push_back(entry_id);
        if (timer)
            timer_when_asked << (timer->isVisible() ? "visible" : "closed") + QStringLiteral("|") +
                                    (timer->timer().is_running() ? "counting" : "still");
    }

    // Set by the test once the dialog exists, as the dialog needs its owner first. Until then,
    // moves are recorded without a state.
    QPointer<TimerDialog> timer;
    std::vector<qint64> moves;
    QStringList timer_when_asked;

private:
    std::vector<PlaylistItem> listed_;
};

} // namespace

// Qt Test runs each test once per row of the function with the same name plus "_data", and QFETCH
// and QTEST look columns up by name, so those names must change together.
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
        // Beta is a web link, so this row also shows that links are named like files.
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
        // The face is only a symbol, so a screen reader needs a name of its own.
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
        // Without a listing the timer cannot tell that there is nowhere to go, so the button stays
        // usable.
        QVERIFY(face_button(timer, "⏭")->isEnabled());
    }

    // The move puts this timer away, so the timer asks for it last: once, for the entry beside,
    // with its count stopped and itself closed.
    void buttons_ask_once_for_the_entry_beside_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<bool>("collection_entry"); // the timer's own entry
        QTest::addColumn<bool>("asks");
        // The owner lists the asset entry first and the collection entry second. Next from the
        // first row and previous from the second therefore have a neighbour, while the other two
        // cases step off the list.
        QTest::newRow("next") << "⏭" << false << true;
        QTest::newRow("previous") << "⏮" << true << true;
        QTest::newRow("next past the end") << "⏭" << true << false;
        QTest::newRow("previous before the start") << "⏮" << false << false;
    }
    void buttons_ask_once_for_the_entry_beside()
    {
        QFETCH(QString, face);
        QFETCH(bool, collection_entry);
        QFETCH(bool, asks);

        Library library;
        const std::vector<PlaylistItem> listed{
            *library.db->get_playlist_item_by_id(library.asset_entry),
            *library.db->get_playlist_item_by_id(library.collection_entry)};
        MovingOwner owner(library.db.store(), listed);
        CountingAlarm alarm;
        SimulatedClock clock;
        TimerServices services;
        services.owner = &owner;
        services.alarm = &alarm;
        // The test never advances this clock, so a stopped count comes from the button and not
        // from time running out.
        services.clock = &clock;
        services.ticks = std::make_unique<ManualTicks>(clock);
        const qint64 own = collection_entry ? library.collection_entry : library.asset_entry;
        TimerDialog timer(std::move(services), 5, "Scales", own);
        owner.timer = &timer;
        timer._switch_to_compact();
        // Starts the count; otherwise "still" would be true without the button having done
        // anything.
        timer._toggle_compact_timer(false);
        face_button(timer, face)->click();

        const qint64 beside = collection_entry ? library.asset_entry : library.collection_entry;
        // Comparing the whole list checks both the entry asked for and that it was asked for just
        // once.
        QCOMPARE(owner.moves, asks ? std::vector<qint64>{beside} : std::vector<qint64>{});
        QCOMPARE(owner.timer_when_asked, asks ? QStringList{"closed|still"} : QStringList());
        // With nowhere to go the count goes on.
        QCOMPARE(timer.isVisible(), !asks);
        QCOMPARE(timer.timer().is_running(), !asks);
    }

    void buttons_launch_the_entry_beside_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("target_row");
        QTest::addColumn<QString>("busy_text");
        // The launch starts from Beta at row 1. The "previous item" in the text is the one being
        // left, so the wording is the same in both directions and only the name of the coming
        // entry differs.
        QTest::newRow("next") << "⏭" << 2
                              << "Preparing your practice session…\n\nClosing the previous item — "
                                 "‘Gamma’ is up next.";
        QTest::newRow("previous") << "⏮" << 0
                                  << "Preparing your practice session…\n\nClosing the previous "
                                     "item — ‘Alpha’ is up next.";
    }
    void buttons_launch_the_entry_beside()
    {
        QFETCH(QString, face);
        QFETCH(int, target_row);
        QFETCH(QString, busy_text);
        PlaylistSession session;
        QPointer<TimerDialog> first = &session.launch(1);
        // Drops the texts of the first launch, so front() below is the first text of the move.
        session.progress_texts.clear();
        face_button(*first, face)->click();
        session.settle();

        // The old dialog must be deleted, not just hidden; settle() has delivered its deferred
        // deletion by now.
        QVERIFY(!first);
        QVERIFY(!session.progress_texts.isEmpty());
        QCOMPARE(session.progress_texts.front(), busy_text);
        const qint64 target = session.entries.at(target_row);
        QVERIFY(session.window->timer_dialog());
        // The dialog, the session's current entry and the entry being counted are tracked
        // separately and must all have moved to the target.
        QCOMPARE(session.window->timer_dialog()->playlist_item_id(), target);
        QCOMPARE(session.session->current_entry_id(), target);
        QCOMPARE(session.session->count_entry_id(), target);
        QVERIFY(session.window->timer_dialog()->is_compact());
        QVERIFY(!session.session->launch_in_progress());
        QVERIFY(!session.window->progress_box() || !session.window->progress_box()->isVisible());
    }

    // The user looked at another row of the practice window while practising: the timer still
    // moves on from its own entry.
    void navigation_counts_from_the_timers_entry()
    {
        PlaylistSession session;
        QPointer<TimerDialog> first = &session.launch(0);
        session.select(2);
        // Confirms that the selection reached the session, as otherwise the test would not tell
        // the two starting points apart. From the timer's row 0, next is row 1; from the selected
        // row 2 it would be row 3, which does not exist.
        QCOMPARE(session.session->current_entry_id(), session.entries.at(2));
        face_button(*first, "⏭")->click();
        session.settle();
        QVERIFY(!first);
        QCOMPARE(session.window->timer_dialog()->playlist_item_id(), session.entries.at(1));
        QCOMPARE(session.session->current_entry_id(), session.entries.at(1));
    }

    void nowhere_to_go_keeps_the_running_timer_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("load_other_playlist");
        QTest::newRow("next at the last row") << 2 << 1 << false;
        QTest::newRow("previous at the first row") << 0 << -1 << false;
        // In "Daily" the entry before row 2 is Beta, so here it is only the change of playlist
        // that leaves nowhere to go. "Other" does hold Gamma, but as a different entry.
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
            session.session->load_playlist(session.other);
        // Cleared after the launch and the change of playlist, so any text found at the end would
        // mean a relaunch.
        session.progress_texts.clear();

        // Calls the handlers directly because a button with no neighbour is disabled, and click()
        // on a disabled button does nothing. This way the handler itself has to refuse the move.
        if (offset < 0)
            timer->_navigate_previous();
        else
            timer->_navigate_next();
        session.settle();

        QVERIFY(timer);
        // The same dialog object, not a new one for the same entry.
        QCOMPARE(session.window->timer_dialog(), timer.data());
        QVERIFY(timer->isVisible());
        QVERIFY(timer->timer().is_running());
        QCOMPARE(session.session->count_entry_id(), session.entries.at(row));
        QVERIFY(session.progress_texts.isEmpty());
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included below.
KORVANE_WIDGET_TEST_MAIN(TstTimerNavigation)
#include "tst_timer_navigation.moc"
