// The compact timer's window behaviour: where it comes up (saved layout entry, the item's
// record, the preferences), the second placement after a window manager's nudge, positions off
// every screen, store failures, dragging, the scrolling name, the notes button and tooltips of
// an inactive window.

#include "ui/timer/timer_dialog.h"

#include "core/database/store.h"
#include "core/json_text.h"
#include "core/preferences.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/simulated_ticks.h"
#include "support/simulated_time.h"
#include "support/widget_test_main.h"
#include "timer_library.h"
#include "ui/timer/inactive_tooltip_filter.h"
#include "ui/timer/notes_editor.h"
#include "ui/timer/scrolling_label.h"
#include "ui/timer/timer_owner.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

const QString TIMER_RECORD = QStringLiteral("compact_timer");
const QString LAYOUT = QStringLiteral("default");

void clear_position_preferences()
{
    prefs::open_scope(prefs::scope::TIMER_POSITION)->clear();
}

// A playlist entry of the asset "Scales", and its timer window on manual ticks.
struct Rig {
    explicit Rig(bool with_entry = true, const QString& name = QStringLiteral("Scales"))
    {
        clear_position_preferences();
        asset = add_file(db.store(), QStringLiteral("Scales"));
        const Playlist daily = db->create_playlist(QStringLiteral("Daily"));
        db->add_to_playlist(daily.id, {asset.id});
        entry = db->playlist_items(daily.id).at(0).id;

        TimerServices services;
        services.owner = &owner;
        services.alarm = &alarm;
        auto scrolling = std::make_unique<ManualTicks>(clock);
        scroll = scrolling.get();
        services.scroll_ticks = std::move(scrolling);
        auto placing = std::make_unique<ManualTicks>(clock);
        placement = placing.get();
        services.placement_ticks = std::move(placing);
        dialog = std::make_unique<TimerDialog>(std::move(services), 10, name,
                                               with_entry ? std::optional(entry) : std::nullopt);
    }

    // The delay of the armed tick, or -1 when none is armed.
    static int armed_ms(const ManualTicks& ticks, const SimulatedClock& clock)
    {
        if (!ticks.due_at)
            return -1;
        return int(
            std::chrono::round<std::chrono::milliseconds>(*ticks.due_at - clock.now()).count());
    }
    int placement_ms() const { return armed_ms(*placement, clock); }

    void store_record(const QString& json)
    {
        db->save_window_snapshot(QStringLiteral("asset"), asset.id, json, TIMER_RECORD);
    }
    std::optional<QString> record()
    {
        const auto stored =
            db->get_window_snapshot(QStringLiteral("asset"), asset.id, TIMER_RECORD);
        return stored ? std::optional(stored->snapshot_data) : std::nullopt;
    }
    CompactTimerPositions positions()
    {
        return CompactTimerPositions::from_json(parse_stored_json(record().value()));
    }
    void store_layout_with_timer_at(const QPoint& position)
    {
        WindowRecord viewer;
        viewer.app = QStringLiteral("Viewer");
        viewer.x = 600;
        const std::vector<WindowRecord> windows{
            viewer, make_compact_timer_record(QRect(position, QSize(300, 60)))};
        db->save_window_snapshot(QStringLiteral("asset"), asset.id,
                                 to_stored_json(window_records_to_json(windows)), LAYOUT);
    }

    // Shows the compact form and lets the delayed restore run.
    void show_compact_and_restore()
    {
        dialog->_switch_to_compact();
        QCOMPARE(placement_ms(), 50);
        placement->fire();
    }

    QPushButton* button(const QString& face)
    {
        for (auto* found : dialog->findChildren<QPushButton*>()) {
            if (found->text() == face)
                return found;
        }
        return nullptr;
    }

    TemporaryStore db;
    FakeOwner owner{db.store()};
    CountingAlarm alarm;
    SimulatedClock clock;
    ManualTicks* scroll = nullptr;
    ManualTicks* placement = nullptr;
    Asset asset;
    qint64 entry = 0;
    std::unique_ptr<TimerDialog> dialog;
};

const QPoint START(40, 30);

void send_mouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButtons held)
{
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestTimerCompact : public QObject {
    Q_OBJECT

private slots:
    void restore_precedence_data()
    {
        QTest::addColumn<bool>("with_entry");
        QTest::addColumn<bool>("layout_entry");
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("preferences");
        QTest::addColumn<QPoint>("expected");

        const QString both = QStringLiteral(
            R"({"compact_x": 200, "compact_y": 210, "expanded_x": 5, "expanded_y": 6})");
        const QString expanded_only = QStringLiteral(
            R"({"compact_x": null, "compact_y": null, "expanded_x": 5, "expanded_y": 6})");
        const QPoint layout(100, 110);
        const QPoint record(200, 210);
        const QPoint preference(300, 310);
        QTest::newRow("layout entry over record") << true << true << both << true << layout;
        QTest::newRow("record over preferences") << true << false << both << true << record;
        QTest::newRow("other form's pair only")
            << true << false << expanded_only << true << preference;
        QTest::newRow("item without either") << true << false << "" << true << preference;
        QTest::newRow("no entry: preferences only") << false << true << both << true << preference;
        QTest::newRow("nothing stored") << true << false << "" << false << START;
    }

    void restore_precedence()
    {
        QFETCH(bool, with_entry);
        QFETCH(bool, layout_entry);
        QFETCH(QString, record);
        QFETCH(bool, preferences);
        QFETCH(QPoint, expected);

        Rig rig(with_entry);
        rig.dialog->move(START);
        if (layout_entry)
            rig.store_layout_with_timer_at(QPoint(100, 110));
        if (!record.isEmpty())
            rig.store_record(record);
        if (preferences) {
            const auto settings = prefs::open_scope(prefs::scope::TIMER_POSITION);
            prefs::write(*settings, prefs::TIMER_COMPACT_X, 300);
            prefs::write(*settings, prefs::TIMER_COMPACT_Y, 310);
            settings->sync();
        }
        rig.show_compact_and_restore();
        QCOMPARE(rig.dialog->pos(), expected);
    }

    // One check after the move puts back a window that a window manager nudged further than
    // its tolerance; there is no second one.
    void nudged_window_is_moved_once_more_data()
    {
        QTest::addColumn<QPoint>("nudge");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("15 px off") << QPoint(15, 0) << QPoint(200, 210);
        QTest::newRow("11 px off vertically") << QPoint(0, -11) << QPoint(200, 210);
        QTest::newRow("within 10 px") << QPoint(10, 10) << QPoint(210, 220);
    }

    void nudged_window_is_moved_once_more()
    {
        QFETCH(QPoint, nudge);
        QFETCH(QPoint, expected);

        Rig rig;
        rig.store_record(QStringLiteral(R"({"compact_x": 200, "compact_y": 210})"));
        rig.show_compact_and_restore();
        QCOMPARE(rig.dialog->pos(), QPoint(200, 210));
        rig.dialog->move(rig.dialog->pos() + nudge);
        QCOMPARE(rig.placement_ms(), 100);
        rig.placement->fire();
        QCOMPARE(rig.dialog->pos(), expected);
        QCOMPARE(rig.placement_ms(), -1);
    }

    void position_on_no_screen_is_not_applied()
    {
        Rig rig;
        const QRect screens = QGuiApplication::primaryScreen()->virtualGeometry();
        const QString stored =
            QStringLiteral(R"({"compact_x": %1, "compact_y": 40})").arg(screens.right() + 50);
        rig.store_record(stored);
        rig.dialog->move(START);
        LogCapture log;
        rig.show_compact_and_restore();
        QCOMPARE(rig.dialog->pos(), START);
        QCOMPARE(log.messages(QStringLiteral("print")).size(), 1);
        QVERIFY(log.messages(QStringLiteral("print")).first().contains(u"on no screen"));
        QCOMPARE(rig.positions().position(TimerForm::Compact), QPoint(screens.right() + 50, 40));
        QCOMPARE(rig.placement_ms(), -1);
    }

    void store_failures_stay_in_the_window_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("line");
        QTest::newRow("restore") << false << "Error restoring timer position: ";
        QTest::newRow("save") << true << "Error saving timer position: ";
    }

    void store_failures_stay_in_the_window()
    {
        QFETCH(bool, saving);
        QFETCH(QString, line);

        Rig rig;
        rig.dialog->_switch_to_compact();
        rig.dialog->move(START);
        execute_sql(rig.db.store(), "DROP TABLE window_snapshots");
        LogCapture log;
        if (saving)
            rig.dialog->close();
        else
            rig.placement->fire();
        const QStringList lines = log.messages(QStringLiteral("print"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(line), qPrintable(lines.first()));
        QCOMPARE(rig.dialog->pos(), START);
    }

    void drag_end_stores_the_compact_pair_only()
    {
        Rig rig;
        rig.dialog->_switch_to_compact();
        rig.dialog->move(START);
        rig.store_record(QStringLiteral(
            R"({"compact_x": 1, "compact_y": 2, "expanded_x": 11, "expanded_y": 12})"));

        // On the container's empty part, which passes the press on to the window.
        QWidget* container =
            rig.dialog->findChild<QWidget*>(QStringLiteral("CompactTimerContainer"));
        const QPoint grab = START + QPoint(3, 3);
        send_mouse(container, QEvent::MouseButtonPress, grab, Qt::LeftButton);
        send_mouse(container, QEvent::MouseMove, grab + QPoint(60, 20), Qt::LeftButton);
        send_mouse(container, QEvent::MouseMove, grab + QPoint(120, 45), Qt::LeftButton);
        QCOMPARE(rig.dialog->pos(), START + QPoint(120, 45));
        QCOMPARE(rig.positions().position(TimerForm::Compact), QPoint(1, 2)); // not yet
        send_mouse(container, QEvent::MouseButtonRelease, grab + QPoint(120, 45), Qt::NoButton);

        const CompactTimerPositions stored = rig.positions();
        QCOMPARE(stored.position(TimerForm::Compact), START + QPoint(120, 45));
        QCOMPARE(stored.position(TimerForm::Expanded), QPoint(11, 12));

        // The pointer alone, without the button held, moves nothing.
        send_mouse(container, QEvent::MouseMove, grab, Qt::NoButton);
        QCOMPARE(rig.dialog->pos(), START + QPoint(120, 45));
    }

    void layout_button_shows_a_saved_layout_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("saved") << true << "true"
                               << "Window layout saved (click to save again)";
        QTest::newRow("none") << false << "false"
                              << "Save window layout";
    }

    void layout_button_shows_a_saved_layout()
    {
        QFETCH(bool, saved);
        QFETCH(QString, state);
        QFETCH(QString, tooltip);

        Rig rig;
        // The record of the timer's own positions is no layout.
        rig.store_record(QStringLiteral(R"({"compact_x": 1, "compact_y": 2})"));
        if (saved)
            rig.store_layout_with_timer_at(QPoint(5, 5));
        rig.dialog->_update_window_layout_button();
        QPushButton* button = rig.button(QStringLiteral("💾"));
        QCOMPARE(button->property("hasSnapshot").toString(), state);
        QCOMPARE(button->toolTip(), tooltip);
    }

    void timer_without_entry_keeps_its_position_in_the_preferences()
    {
        Rig rig(false);
        rig.dialog->_switch_to_compact();
        rig.dialog->move(QPoint(70, 80));
        rig.dialog->close();
        const auto settings = prefs::open_scope(prefs::scope::TIMER_POSITION);
        QCOMPARE(prefs::read(*settings, prefs::TIMER_COMPACT_X).toInt(), 70);
        QCOMPARE(prefs::read(*settings, prefs::TIMER_COMPACT_Y).toInt(), 80);
        QVERIFY(!rig.db->get_window_snapshot(QStringLiteral("asset"), rig.asset.id, TIMER_RECORD));
    }

    // 60 characters: one step every 150 ms from 0 to 8, a pause of 800 ms, and back.
    void long_name_scrolls()
    {
        QString name;
        for (int i = 0; i < 60; ++i)
            name += QChar(u'a' + i % 26);
        Rig rig(true, name);
        auto* label = rig.dialog->findChild<ScrollingLabel*>(QStringLiteral("CompactNowPlaying"));
        QCOMPARE(label->text(), name.left(52));
        QCOMPARE(Rig::armed_ms(*rig.scroll, rig.clock), -1); // hidden in the expanded form
        rig.dialog->_switch_to_compact();

        QStringList steps;
        for (int i = 0; i < 18; ++i) {
            steps << QStringLiteral("%1@%2")
                         .arg(label->scroll_position())
                         .arg(Rig::armed_ms(*rig.scroll, rig.clock));
            QCOMPARE(label->text(), name.mid(label->scroll_position(), 52));
            rig.scroll->fire();
        }
        QCOMPARE(steps.join(u' '), QStringLiteral("0@150 1@150 2@150 3@150 4@150 5@150 6@150 "
                                                  "7@150 8@800 7@150 6@150 5@150 4@150 3@150 "
                                                  "2@150 1@150 0@800 1@150"));
        rig.dialog->close();
        QCOMPARE(Rig::armed_ms(*rig.scroll, rig.clock), -1);
    }

    void name_that_fits_stays()
    {
        Rig rig(true, QString(52, u'x'));
        rig.dialog->_switch_to_compact();
        QCOMPARE(Rig::armed_ms(*rig.scroll, rig.clock), -1);
    }

    void notes_tooltip_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("notes") << "Slow, then at 90"
                               << "Slow, then at 90";
        QTest::newRow("none") << ""
                              << "No entry notes yet\nClick to add notes";
    }

    void notes_tooltip()
    {
        QFETCH(QString, notes);
        QFETCH(QString, tooltip);

        Rig rig;
        if (!notes.isEmpty())
            rig.db->update_playlist_item_notes(rig.entry, notes);
        rig.dialog->_switch_to_compact();
        QWidget* button = rig.button(QStringLiteral("🖊"));
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)));
        QApplication::sendEvent(button, &enter);
        QTRY_COMPARE(QToolTip::text(), tooltip);
        QToolTip::hideText();
    }

    void notes_editor_saves_on_the_entry_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stored");
        QTest::newRow("save") << "Save"
                              << "Bars 9-16 first";
        QTest::newRow("cancel") << "Cancel"
                                << "Old notes";
    }

    void notes_editor_saves_on_the_entry()
    {
        QFETCH(QString, button);
        QFETCH(QString, stored);

        Rig rig;
        rig.db->update_playlist_item_notes(rig.entry, QStringLiteral("Old notes"));
        rig.dialog->_switch_to_compact();
        rig.button(QStringLiteral("🖊"))->click();
        QPointer<NotesEditor> editor = rig.dialog->findChild<NotesEditor*>();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->isModal());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Entry Notes - Scales"));
        QCOMPARE(editor->editor()->toPlainText(), QStringLiteral("Old notes"));
        editor->editor()->setPlainText(QStringLiteral("Bars 9-16 first"));
        for (auto* found : editor->findChildren<QPushButton*>()) {
            if (found->text() == button)
                found->click();
        }
        QCOMPARE(rig.db->get_playlist_item(rig.entry)->notes, stored);
        QTRY_VERIFY(editor.isNull());
    }

    // Qt sends no tooltip request to an inactive window of its own accord.
    void tooltips_show_in_an_inactive_window()
    {
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("↻"), &window);
        button->setToolTip(QStringLiteral("Reset"));
        InactiveTooltipFilter::install(window);
        window.show();
        QWidget other;
        other.move(400, 300);
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        QVERIFY(!window.isActiveWindow());

        QTest::mouseMove(button, QPoint(5, 5));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Reset"));
        QVERIFY(!window.isActiveWindow());
        QToolTip::hideText();
    }
};

KORVANE_WIDGET_TEST_MAIN(TestTimerCompact)
#include "tst_timer_compact.moc"
