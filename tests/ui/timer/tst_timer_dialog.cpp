// The timer window's time keeping: what its labels and buttons show through countdown and
// stopwatch runs, Space, mode switches and the duration editor with what they store, and that
// closing it pauses the count.

#include "ui/timer/timer_dialog.h"

#include "audio/fake_audio_output.h"
#include "core/database/store.h"
#include "core/practice/practice_settings.h"
#include "core/preferences.h"
#include "practice/practice_metronome.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/modal_answer.h"
#include "support/simulated_ticks.h"
#include "support/simulated_time.h"
#include "support/widget_test_main.h"
#include "timer_library.h"
#include "ui/timer/clickable_label.h"
#include "ui/timer/metronome_group.h"
#include "ui/timer/timer_owner.h"

#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

// Says which library entry a test opens the window for. None means the window has no entry behind
// it, so nothing in the library belongs to the run.
enum class Entry { None, Asset, Collection };

// Member order matters here. The owner is built from the library's store, and the window is built
// last from pointers to the members above it. Destruction runs the other way, so the window goes
// first while its clock, alarm and owner still exist.
struct Rig {
    // The tempo and division are fixed at 60 and quarter, because these tests follow the count.
    // Only the minutes, the mode and the entry vary between tests.
    Rig(int minutes, const QString& mode = QStringLiteral("countdown"), Entry entry = Entry::None)
        : owner(library.db.store())
        , dialog(services(), minutes, QStringLiteral("Scales"), entry_id(entry), 60,
                 QStringLiteral("quarter"), mode)
    {
    }

    // Called from the initialiser list, before dialog exists, so it may read only members declared
    // above it, here the library.
    std::optional<qint64> entry_id(Entry entry) const
    {
        if (entry == Entry::None)
            return std::nullopt;
        return entry == Entry::Asset ? library.asset_entry : library.collection_entry;
    }

    // Also runs from the initialiser list while dialog is still unbuilt. It hands out addresses of
    // sibling members, so the rig must stay where it was built for as long as the window lives.
    TimerServices services()
    {
        auto made = std::make_unique<ManualTicks>(clock);
        // The raw pointer has to be taken before the move further down, which leaves made empty.
        // The window then owns the ticks, and the rig keeps this pointer to fire them by hand.
        ticks = made.get();
        TimerServices services;
        services.owner = &owner;
        services.alarm = &alarm;
        services.clock = &clock;
        services.ticks = std::move(made);
        services.metronome =
            std::make_unique<MetronomeEngine>(44100, 4, std::make_unique<FakeAudioOutput>(audio));
        return services;
    }

    // Lets time pass, each armed tick firing when due.
    void run(Seconds duration)
    {
        // The end is fixed before the loop starts, since the loop itself moves the clock.
        const Seconds end = clock.now() + duration;
        // due_at is read again on each pass, because firing a tick may arm the next one or stop
        // the count. A tick due exactly at the end still fires, so "+60" includes the tick of
        // second 60.
        while (ticks->due_at && *ticks->due_at <= end) {
            // The clock is brought to the due time first, so that code run by the tick reads the
            // moment it was due and not the start of the run.
            clock.advance(*ticks->due_at - clock.now());
            ticks->fire();
        }
        // Covers the time left after the last tick. With a paused count nothing is armed, the loop
        // is skipped and the whole duration passes here, as in the "+40" of the pause rows.
        clock.advance(end - clock.now());
    }

    template <typename T> T* child(const QString& name, int index = 0)
    {
        // Several widgets can share one object name, so the index picks among them in the order
        // findChildren returns them. An index past the end gives null, which the callers here do
        // not check.
        const auto found = dialog.findChildren<T*>(name);
        return index < found.size() ? found.at(index) : nullptr;
    }
    QPushButton* icon_button(const QString& face)
    {
        // The compact icon buttons share one object name, so the face tells them apart. A changed
        // face makes this return null, and the tests would then click through a null pointer.
        for (auto* button : dialog.findChildren<QPushButton*>(QStringLiteral("CompactIconBtn"))) {
            if (button->text() == face)
                return button;
        }
        return nullptr;
    }
    // The two start buttons share a name and are told apart by position alone. Another CompactBtn
    // created ahead of them would shift both lookups.
    QPushButton* timer_button() { return child<QPushButton>(QStringLiteral("CompactBtn"), 0); }
    QPushButton* metronome_button() { return child<QPushButton>(QStringLiteral("CompactBtn"), 1); }
    QLabel* countdown() { return child<QLabel>(QStringLiteral("CountdownLabel")); }
    ClickableLabel* compact_time()
    {
        return child<ClickableLabel>(QStringLiteral("CompactCountdown"));
    }
    ClickableLabel* mode_arrow()
    {
        return child<ClickableLabel>(QStringLiteral("CompactModeArrow"));
    }

    // The key is sent to the window itself and not to whichever child has the focus, so the
    // window's own handling of Space is what gets tested.
    void press_space() { QTest::keyClick(&dialog, Qt::Key_Space); }

    // Declared first because owner and the entry lookup read it while the rig is still being
    // built.
    Library library;
    SimulatedClock clock;
    CountingAlarm alarm;
    FakeAudioOutput::State audio;
    // Set by services() while dialog is being built. It must stay declared above dialog: below it,
    // the null initialiser would run afterwards and wipe the pointer.
    ManualTicks* ticks = nullptr;
    FakeOwner owner;
    TimerDialog dialog;
};

// Runs a script of what the user does in the compact form: "go" and "go+m" press the timer-only
// and the timer-and-metronome button, "reset" the ↻ button, "arrow" the mode arrow; "+N" lets N
// seconds pass.
void perform(Rig& rig, const QString& actions)
{
    // Skipping empty parts lets "" stand for no action at all, as in the "countdown idle" row.
    // Without it the split would yield one empty string, which ends in the unknown-action failure.
    for (const QString& action : actions.split(u' ', Qt::SkipEmptyParts)) {
        // A number after "+" is read from the second character, so "+93" runs 93 seconds. QFAIL
        // returns from this helper only: the test is marked as failed, but the caller still goes
        // on to its own comparisons.
        if (action == u"go")
            rig.timer_button()->click();
        else if (action == u"go+m")
            rig.metronome_button()->click();
        else if (action == u"reset")
            rig.icon_button(QStringLiteral("↻"))->click();
        else if (action == u"arrow")
            QTest::mouseClick(rig.mode_arrow(), Qt::LeftButton);
        else if (action.startsWith(u'+'))
            rig.run(Seconds(action.mid(1).toDouble()));
        else
            QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
}

// What the session is asked to store: the entry's minutes once, or nothing.
std::vector<std::pair<qint64, int>> expected_stores(qint64 entry, std::optional<int> minutes)
{
    if (!minutes)
        return {};
    // A list with exactly one pair. The tests compare it with all that the owner was asked to
    // store, so a second request for the same minutes fails as well as a missing one.
    return {{entry, *minutes}};
}

// Writes the stored preference and not a member of a rig, so the value outlasts the test that set
// it. A test that depends on Space therefore has to set the mode itself.
void set_spacebar_mode(const char* mode)
{
    auto settings = prefs::open_scope(prefs::COMPACT_SPACEBAR_MODE.scope);
    prefs::write(*settings, prefs::COMPACT_SPACEBAR_MODE, QString::fromLatin1(mode));
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot without that ending, which then runs once per row. The tests build a new rig each time,
// so no count or library carries over.
class TestTimerDialog : public QObject {
    Q_OBJECT

private slots:
    // The compact buttons are measured without a switch to the compact form, so both forms must
    // already exist once the window is built.
    void builds_both_forms()
    {
        Rig rig(5);
        QCOMPARE(rig.dialog.windowTitle(), QStringLiteral("Practice Timer — Scales"));
        QCOMPARE(rig.dialog.size(), QSize(350, 450));
        QCOMPARE(rig.countdown()->text(), QStringLiteral("05:00"));
        QCOMPARE(rig.countdown()->property("state").toString(), QStringLiteral("normal"));
        // The lookup gives no name, although the metronome group has a spin box too. The minimum
        // of 1 shows that the minutes box was found, since the tempo box starts at 40. Other tests
        // here rely on the same lookup.
        auto* spin = rig.dialog.findChild<QSpinBox*>();
        QCOMPARE(spin->minimum(), 1);
        // The Time cell's range: a duration chosen here can always be stored.
        QCOMPARE(spin->maximum(), ENTRY_MINUTES_MAX);
        QCOMPARE(spin->value(), 5);
        QVERIFY(rig.dialog.findChild<QGroupBox*>()->title() == u"Metronome");
        // Buttons, spin boxes and labels with an object name must carry an accessible name. Labels
        // without an object name are exempt. A new control that lacks one fails here, and the
        // message gives its class and object name.
        for (QWidget* control : rig.dialog.findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QSpinBox*>(control) ||
                (qobject_cast<QLabel*>(control) && !control->objectName().isEmpty()))
                QVERIFY2(!control->accessibleName().isEmpty(),
                         qPrintable(QString::fromLatin1(control->metaObject()->className()) + u' ' +
                                    control->objectName()));
        }
        QCOMPARE(rig.timer_button()->size(), QSize(28, 28));
        QCOMPARE(rig.metronome_button()->size(), QSize(28, 28));
    }

    void follows_compact_actions_data()
    {
        // The values in each row are matched to these columns by position, so a new column has to
        // be added at the same place in all the rows.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("timer_face");
        QTest::addColumn<QString>("metronome_face");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<int>("alarms");

        const QString countdown = QStringLiteral("countdown");
        const QString stopwatch = QStringLiteral("stopwatch");
        const QString normal = QStringLiteral("normal");
        // Face and tooltip are packed into one string with a bar between them. The test joins the
        // button's two texts in the same way before comparing.
        const QString idle = QStringLiteral("▶|Start Countdown");
        const QString counting = QStringLiteral("⏸|Pause Countdown");
        QTest::newRow("countdown idle") << countdown << 1 << ""
                                        << "01:00" << normal << idle << "▶♪"
                                        << "▼" << 0;
        // One minute is 60 seconds, so a single second leaves 59.
        QTest::newRow("countdown, first second") << countdown << 1 << "go +1"
                                                 << "00:59" << normal << counting << "⏸♪"
                                                 << "▼" << 0;
        // Reaching zero is not yet the end. At 60 seconds the label reads 00:00, but the count
        // still runs and no alarm has played.
        QTest::newRow("countdown, t = total") << countdown << 1 << "go +60"
                                              << "00:00" << normal << counting << "⏸♪"
                                              << "▼" << 0;
        // The tick after zero ends the run: one alarm, the warning state, and both buttons back to
        // their start faces.
        QTest::newRow("countdown, t = total + 1") << countdown << 1 << "go +61"
                                                  << "00:00"
                                                  << "warning" << idle << "▶♪"
                                                  << "▼" << 1;
        // Reset brings back the full minute and the normal state. The alarm count stays at 1
        // because it adds up plays over the whole script.
        QTest::newRow("countdown, reset after expiry") << countdown << 1 << "go +61 reset"
                                                       << "01:00" << normal << idle << "▶♪"
                                                       << "▼" << 1;
        // Started with one button and paused with the other. 300 - 93 = 207 seconds, which is
        // 03:27, and the 40 seconds after the pause take nothing off.
        QTest::newRow("either button pauses") << countdown << 5 << "go +93 go+m +40"
                                              << "03:27" << normal << idle << "▶♪"
                                              << "▼" << 0;
        // The time spent paused must not be charged on resuming. Only 93 + 1 seconds count, so 300
        // - 94 = 206, which is 03:26.
        QTest::newRow("resume counts a full second") << countdown << 5 << "go +93 go+m +40 go+m +1"
                                                     << "03:26" << normal << counting << "⏸♪"
                                                     << "▼" << 0;
        // A mode switch stops a running count and does not carry its 5 seconds over to the
        // stopwatch, which stands at 00:00.
        QTest::newRow("to stopwatch while counting") << countdown << 1 << "go +5 arrow"
                                                     << "00:00" << normal << "▶|Start Stopwatch"
                                                     << "▶♪"
                                                     << "▲" << 0;
        // The way back gives the whole duration again. Neither the 55 seconds left before the
        // first switch nor the 3 seconds of stopwatch time show in the 01:00.
        QTest::newRow("back to countdown") << countdown << 1 << "go +5 arrow go +3 arrow"
                                           << "01:00" << normal << idle << "▶♪"
                                           << "▼" << 0;
        QTest::newRow("stopwatch counts up") << stopwatch << 1 << "go +42"
                                             << "00:42" << normal << "⏸|Pause Stopwatch"
                                             << "⏸♪"
                                             << "▲" << 0;
        // Reset clears the 42 seconds already counted. If they were kept, the last second would
        // give 00:43 and not 00:01.
        QTest::newRow("stopwatch reset, next start from 0")
            << stopwatch << 1 << "go +42 reset go +1"
            << "00:01" << normal << "⏸|Pause Stopwatch"
            << "⏸♪"
            << "▲" << 0;
        // 6000 seconds are 100 minutes. The minutes grow to three digits and do not roll over into
        // hours, and the one-minute duration neither stops the stopwatch nor sounds the alarm.
        QTest::newRow("stopwatch past the duration, no alarm")
            << stopwatch << 1 << "go +6000"
            << "100:00" << normal << "⏸|Pause Stopwatch"
            << "⏸♪"
            << "▲" << 0;
    }
    void follows_compact_actions()
    {
        QFETCH(QString, mode);
        QFETCH(int, minutes);
        QFETCH(QString, actions);
        QFETCH(QString, text);
        QFETCH(QString, state);
        QFETCH(QString, timer_face);
        QFETCH(QString, metronome_face);
        QFETCH(QString, arrow);
        QFETCH(int, alarms);

        Rig rig(minutes, mode);
        // The script presses buttons of the compact form, so the window has to be in that form
        // first.
        rig.dialog._switch_to_compact();
        perform(rig, actions);

        // The label of the expanded form is checked too, although the compact form is in view.
        // Both must show the same text, or a change of form would show an old time.
        QCOMPARE(rig.countdown()->text(), text);
        QCOMPARE(rig.compact_time()->text(), text);
        QCOMPARE(rig.countdown()->property("state").toString(), state);
        QCOMPARE(rig.timer_button()->text() + u'|' + rig.timer_button()->toolTip(), timer_face);
        QCOMPARE(rig.metronome_button()->text(), metronome_face);
        QCOMPARE(rig.mode_arrow()->text(), arrow);
        QCOMPARE(rig.alarm.plays, alarms);
    }

    void metronome_button_remembers_the_choice()
    {
        Rig rig(5);
        rig.dialog._switch_to_compact();
        rig.metronome_button()->click();
        QVERIFY(rig.dialog.metronome_enabled());
        rig.timer_button()->click(); // pauses only
        QVERIFY(rig.dialog.metronome_enabled());
        // The count is paused at this point, so this press starts it again, now without the
        // metronome. A start sets the choice, while a press that only pauses leaves it alone.
        rig.timer_button()->click();
        QVERIFY(!rig.dialog.metronome_enabled());
    }

    void space_follows_preference_data()
    {
        QTest::addColumn<QString>("spacebar");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("running_before");
        QTest::addColumn<bool>("running_after");

        QTest::newRow("timer, idle") << "timer_and_metronome" << true << false << true;
        QTest::newRow("timer, running") << "timer_and_metronome" << true << true << false;
        // With metronome_only, Space leaves the count as it was, whether idle or running. These
        // two rows expect the same value before and after.
        QTest::newRow("metronome only, idle") << "metronome_only" << true << false << false;
        QTest::newRow("metronome only, running") << "metronome_only" << true << true << true;
        // In the expanded form Space does not start the count, even with the preference that would
        // start it in the compact form.
        QTest::newRow("expanded form") << "timer_and_metronome" << false << false << false;
    }
    void space_follows_preference()
    {
        QFETCH(QString, spacebar);
        QFETCH(bool, compact);
        QFETCH(bool, running_before);
        QFETCH(bool, running_after);

        // Stored before the window is built, so the row holds whether the preference is read at
        // construction or at the key press.
        set_spacebar_mode(qPrintable(spacebar));
        Rig rig(5);
        if (compact)
            rig.dialog._switch_to_compact();
        else
            rig.dialog.show();
        // Starts the count by a direct call, so that Space is the only key or button the row
        // exercises.
        if (running_before)
            rig.dialog._toggle_compact_timer(false);
        rig.press_space();
        QCOMPARE(rig.dialog.timer().is_running(), running_after);
        // No simulated time passes in this test, so all 5 * 60 = 300 seconds must remain. Starting
        // or pausing takes nothing off by itself.
        QCOMPARE(rig.dialog.timer().remaining_seconds(), 300);
    }

    void start_buttons_store_changed_minutes_data()
    {
        QTest::addColumn<bool>("with_metronome");
        QTest::addColumn<int>("spin");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("stored");
        QTest::addColumn<QStringList>("statuses");

        // The window opens with 10 minutes, so a spin box left at 10 counts as no change: no
        // stored value and no status message.
        QTest::newRow("unchanged")
            << false << 10 << "10:00" << std::optional<int>() << QStringList();
        QTest::newRow("changed") << false << 15 << "15:00" << std::optional<int>(15)
                                 << QStringList{"Updated timer to 15 min|3000"};
        QTest::newRow("changed, with metronome") << true << 7 << "07:00" << std::optional<int>(7)
                                                 << QStringList{"Updated timer to 7 min|3000"};
    }
    void start_buttons_store_changed_minutes()
    {
        QFETCH(bool, with_metronome);
        QFETCH(int, spin);
        QFETCH(QString, text);
        QFETCH(std::optional<int>, stored);
        QFETCH(QStringList, statuses);

        Rig r(10, QStringLiteral("countdown"), Entry::Asset);
        r.dialog.findChild<QSpinBox*>()->setValue(spin);
        if (with_metronome)
            r.dialog.start_with_metronome();
        else
            r.dialog.start_timer();

        // The start buttons of the expanded form only move to the compact form and record the
        // metronome choice. The count waits for a press there.
        QVERIFY(r.dialog.is_compact());
        QVERIFY(!r.dialog.timer().is_running());
        QCOMPARE(r.dialog.metronome_enabled(), with_metronome);
        QCOMPARE(r.compact_time()->text(), text);
        QCOMPARE(r.owner.statuses, statuses);
        // An unchanged duration stays inherited: nothing is written on the entry.
        QCOMPARE(r.library.stored_minutes(r.library.asset_entry), stored);
        // Two sides are compared: the line above reads the library, and this one reads what the
        // owner was asked to store. The unchanged row expects both to be empty.
        QCOMPARE(r.owner.minutes_stored, expected_stores(r.library.asset_entry, stored));
    }

    void mode_switch_stores_on_the_item_data()
    {
        QTest::addColumn<bool>("collection");
        QTest::addColumn<bool>("owner_on_entry");
        QTest::addColumn<bool>("by_menu");

        QTest::newRow("asset, by the arrow") << false << true << false;
        QTest::newRow("collection, by the menu") << true << true << true;
        QTest::newRow("owner moved on") << false << false << false;
    }
    void mode_switch_stores_on_the_item()
    {
        QFETCH(bool, collection);
        QFETCH(bool, owner_on_entry);
        QFETCH(bool, by_menu);

        Rig rig(10, QStringLiteral("countdown"), collection ? Entry::Collection : Entry::Asset);
        Library& lib = rig.library;
        const qint64 own_entry = collection ? lib.collection_entry : lib.asset_entry;
        // Any id other than the window's own entry will do. It stands for an owner that has gone
        // on to another entry while the window stayed open.
        rig.owner.current = owner_on_entry ? own_entry : own_entry + 100;
        rig.dialog._switch_to_compact();
        if (by_menu) {
            // The chooser has to be in place before the signal, because what it was offered is
            // compared straight after the emit, with no event loop run in between.
            MenuChooser chooser(QStringLiteral("Switch to Stopwatch"));
            emit rig.timer_button()->customContextMenuRequested(QPoint(2, 2));
            QCOMPARE(chooser.offered, QStringList{"Switch to Stopwatch"});
        } else {
            QTest::mouseClick(rig.mode_arrow(), Qt::LeftButton);
        }

        // Reads the asset or collection from the database at each call, so the comparison sees
        // what was written and not a copy taken before the switch.
        const auto stored = [&] {
            return collection ? lib.db->get_collection(lib.collection)->settings.timer_mode
                              : lib.db->get_asset(lib.asset.id)->settings.timer_mode;
        };
        // Holds in each row, including the one where the owner has moved on. The mode belongs to
        // the item, so it is stored wherever the owner stands.
        QCOMPARE(stored(), std::optional<QString>("stopwatch"));
        // The owner is handed the changed entry only while that entry is its current one.
        // Otherwise the list of replacements must stay empty, or an entry it has left would be put
        // in place of the current one.
        if (owner_on_entry) {
            QCOMPARE(rig.owner.replaced.size(), size_t(1));
            QCOMPARE(rig.owner.replaced.front().id, own_entry);
        } else {
            QVERIFY(rig.owner.replaced.empty());
        }
    }

    void failed_writes_print_and_keep_the_change_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");

        QTest::newRow("mode") << "mode"
                              << "00:00"
                              << "Error saving timer mode: ";
        QTest::newRow("start") << "start"
                               << "20:00"
                               << "Error saving duration: ";
        QTest::newRow("duration editor") << "edit"
                                         << "25:00"
                                         << "Error saving duration: ";
    }
    void failed_writes_print_and_keep_the_change()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(QString, line);

        Rig r(10, QStringLiteral("countdown"), Entry::Asset);
        // Must come after the rig, since setting up the library needs working writes.
        make_writes_fail(r.library.db.store());
        LogCapture log;
        if (command == u"mode") {
            r.dialog._switch_timer_mode(TimerMode::Stopwatch);
        } else if (command == u"start") {
            r.dialog.findChild<QSpinBox*>()->setValue(20);
            r.dialog.start_timer();
        } else {
            InputAnswerer input(25);
            r.dialog._edit_duration_inline();
        }
        const QStringList printed = log.messages(QStringLiteral("print"));
        // One failed write prints one line. A second line would mean that the same change was
        // tried or reported twice.
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed.front().startsWith(line) && printed.front().contains(u"disk I/O error"),
                 qPrintable(printed.front()));
        // The window keeps the new value although it could not be stored: 20:00 or 25:00 for the
        // minutes, 00:00 for the switched mode.
        QCOMPARE(r.countdown()->text(), text);
    }

    void duration_editor_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<std::optional<int>>("minutes");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("running_after");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("stored");

        // Title and text of the expected message box, joined with a bar. An empty string in this
        // column means that no box may appear.
        const QString reset_box = QStringLiteral("Reset Timer?|Changing duration while running "
                                                 "will reset the timer. Continue?");
        // Title, prompt and starting value of the input dialog. The final 10 is the window's
        // present duration, so the editor must open on it.
        const QString asked = QStringLiteral("Edit Duration|Duration (minutes):|10");
        const auto none = std::optional<int>();
        QTest::newRow("idle, new minutes")
            << "countdown" << false << QMessageBox::Ok << std::optional<int>(25) << "" << asked
            << false << "25:00" << std::optional<int>(25);
        QTest::newRow("same minutes write nothing")
            << "countdown" << false << QMessageBox::Ok << std::optional<int>(10) << "" << asked
            << false << "10:00" << none;
        QTest::newRow("cancelled") << "countdown" << false << QMessageBox::Ok << none << "" << asked
                                   << false << "10:00" << none;
        // Five seconds were run, so 10:00 stands at 09:55. Refusing leaves the count running, and
        // the minutes are not even asked for.
        QTest::newRow("running, no")
            << "countdown" << true << QMessageBox::No << std::optional<int>(25) << reset_box << ""
            << true << "09:55" << none;
        // Agreeing and entering 25 stops the count and starts over from the full new duration,
        // which is also stored.
        QTest::newRow("running, yes")
            << "countdown" << true << QMessageBox::Yes << std::optional<int>(25) << reset_box
            << asked << false << "25:00" << std::optional<int>(25);
        // Agreeing already stops the count, before the minutes are asked for. Cancelling then
        // keeps the 09:55 reached and does not go back to 10:00.
        QTest::newRow("running, yes, cancelled") << "countdown" << true << QMessageBox::Yes << none
                                                 << reset_box << asked << false << "09:55" << none;
        // A stopwatch has no duration to edit, so a message takes the place of the input dialog.
        // The 25 minutes held ready must never be used.
        QTest::newRow("stopwatch")
            << "stopwatch" << false << QMessageBox::Ok << std::optional<int>(25)
            << "Not Available|Duration editing is only available in "
               "Countdown mode.\n\nRight-click the timer button to "
               "switch modes."
            << "" << false << "00:00" << none;
    }
    void duration_editor()
    {
        QFETCH(QString, mode);
        QFETCH(bool, running);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(std::optional<int>, minutes);
        QFETCH(QString, box);
        QFETCH(QString, asked);
        QFETCH(bool, running_after);
        QFETCH(QString, text);
        QFETCH(std::optional<int>, stored);

        Rig r(10, mode, Entry::Asset);
        r.dialog._switch_to_compact();
        if (running) {
            r.dialog._toggle_compact_timer(false);
            r.run(5s);
        }
        // Both answerers have to exist before the click, because the dialogs they answer open
        // while the click is being handled.
        MessageBoxAnswerer boxes(answer);
        auto input = std::make_unique<InputAnswerer>(minutes);
        QTest::mouseClick(r.compact_time(), Qt::LeftButton);

        QCOMPARE(boxes.boxes, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(input->asked, asked);
        QCOMPARE(r.dialog.timer().is_running(), running_after);
        QCOMPARE(r.compact_time()->text(), text);
        QCOMPARE(r.countdown()->text(), text);
        QCOMPARE(r.library.stored_minutes(r.library.asset_entry), stored);
        QCOMPARE(r.owner.minutes_stored, expected_stores(r.library.asset_entry, stored));
        // The spin box of the expanded form must follow the editor. Otherwise a later start from
        // there would take the old minutes for a change and store them.
        if (stored)
            QCOMPARE(r.dialog.findChild<QSpinBox*>()->value(), *stored);
    }

    void closing_pauses_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("close") << "close";
        QTest::newRow("escape") << "escape";
        QTest::newRow("return to playlist") << "return";
    }
    void closing_pauses()
    {
        QFETCH(QString, route);

        Rig rig(10);
        rig.dialog._switch_to_compact();
        rig.dialog._toggle_compact_timer(false);
        rig.run(3s);
        // All three routes must end in the same state: window hidden, count paused, nothing armed.
        if (route == u"close")
            rig.dialog.close();
        else if (route == u"escape")
            QTest::keyClick(&rig.dialog, Qt::Key_Escape);
        else
            rig.icon_button(QStringLiteral("⬆"))->click();

        QVERIFY(!rig.dialog.isVisible());
        QVERIFY(!rig.dialog.timer().is_running());
        // No tick may stay armed behind a closed window. A count that merely reported itself as
        // paused would still fail here.
        QVERIFY(!rig.ticks->due_at);
        // 10 minutes are 600 seconds, less the 3 that were run. Closing pauses the count and does
        // not reset it.
        QCOMPARE(rig.dialog.timer().remaining_seconds(), 597);
    }

    // The practice session lends its count and metronome: the window shows them as they are and
    // leaves them usable when it goes.
    void borrowed_count_and_metronome_outlive_the_window()
    {
        Library library;
        SimulatedClock clock;
        CountingAlarm alarm;
        FakeAudioOutput::State audio;
        FakeOwner owner(library.db.store());
        auto made = std::make_unique<ManualTicks>(clock);
        ManualTicks* ticks = made.get();
        PracticeTimer count(10, TimerMode::Countdown, &alarm, clock, std::move(made));
        PracticeMetronome shared(
            std::make_unique<MetronomeEngine>(44100, 4, std::make_unique<FakeAudioOutput>(audio)));
        shared.set_values(150, QStringLiteral("eighth"), QStringLiteral("3/4"));
        count.start();
        // One step of five seconds followed by a single tick takes off the full five seconds, as
        // the 09:55 below shows. The count follows the clock, not the number of ticks.
        clock.advance(5s);
        ticks->fire();

        // Only the lent count and metronome are filled in. The clock, ticks and alarm went into
        // the count, so the window gets none of its own.
        TimerServices services;
        services.owner = &owner;
        services.count = &count;
        services.metronome_state = &shared;
        auto dialog = std::make_unique<TimerDialog>(
            std::move(services), 10, QStringLiteral("Scales"), library.asset_entry, 60,
            QStringLiteral("quarter"), QStringLiteral("countdown"));
        // Addresses are compared, so a copy holding the same values would not pass.
        QCOMPARE(&dialog->timer(), &count);
        QCOMPARE(&dialog->metronome().state(), &shared);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("CountdownLabel"))->text(),
                 QStringLiteral("09:55"));
        dialog->_switch_to_compact();
        QCOMPARE(dialog->findChildren<QPushButton*>(QStringLiteral("CompactBtn")).at(0)->text(),
                 QStringLiteral("⏸"));
        // What the session plays, not what the entry was opened with.
        QCOMPARE(dialog->findChild<MetronomeGroup*>()->spin_bpm()->value(), 150);

        // From here on the lent objects run without their window. If either still reached for a
        // control of it, the tick or the tempo change below would touch a destroyed widget.
        dialog.reset();
        QVERIFY(count.is_running());
        clock.advance(1s);
        ticks->fire();
        QCOMPARE(count.display_text(), QStringLiteral("09:54"));
        // Changed after the window has gone, to show that the lent metronome still passes a new
        // tempo on to its engine.
        shared.set_bpm(90);
        QCOMPARE(shared.engine().bpm(), 90);
        QCOMPARE(shared.time_signature(), QStringLiteral("3/4"));
    }

    void clickable_label_answers_left_presses()
    {
        ClickableLabel label(QStringLiteral("10:00"));
        QSignalSpy clicks(&label, &ClickableLabel::clicked);
        QTest::mouseClick(&label, Qt::RightButton);
        QCOMPARE(clicks.size(), 0);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);

        // Enter and leave are sent as events made by hand, so the result does not depend on where
        // the real pointer is.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&label, &enter);
        QVERIFY(label.font().underline());
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        QVERIFY(!label.font().underline());
        QCOMPARE(label.cursor().shape(), Qt::ArrowCursor);
    }

    void mouse_enter_activates()
    {
        Rig rig(10);
        rig.dialog._switch_to_compact();
        QWidget other;
        other.show();
        other.activateWindow();
        // Activation can take effect some time after the call, hence the waiting comparison. The
        // other window has to be active first, or the last check would pass without the enter
        // event doing anything.
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&rig.dialog, &enter);
        QTRY_COMPARE(QApplication::activeWindow(), &rig.dialog);
    }
};

// The moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file gets
// its meta-object code from there.
KORVANE_WIDGET_TEST_MAIN(TestTimerDialog)
#include "tst_timer_dialog.moc"
