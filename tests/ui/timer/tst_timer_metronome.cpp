// The timer window's metronome: the engine's ticks reaching the disc in view and the beat counter
// through runs of tempo, division and time signature; the timer paths that start and stop it; the
// controls following changes made elsewhere to the metronome they show; the volume and the
// pop-up; what it stores once an edit settles, and that a failed write, any way of closing and the
// window's destruction leave nothing sounding, unsaved or broken.

#include "ui/timer/timer_dialog.h"

#include "audio/fake_audio_output.h"
#include "core/preferences.h"
#include "practice/practice_metronome.h"
#include "support/log_capture.h"
#include "support/modal_answer.h"
#include "support/simulated_ticks.h"
#include "support/widget_test_main.h"
#include "timer_library.h"
#include "ui/timer/beat_display.h"
#include "ui/timer/clickable_label.h"
#include "ui/timer/metronome_group.h"
#include "ui/timer/volume_popup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <array>
#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Must match the rate the engine is built with in Rig. It turns frame counts into seconds, so a
// difference would make the rendered blocks drift away from the simulated clock.
constexpr double SAMPLE_RATE = 44100.0;
// How far ahead of the clock the simulated device asks for blocks, as its buffer does.
constexpr double DEVICE_AHEAD = 0.05;
// Seconds between the start of a stream and its first beat. Tests that stop at a given beat add it
// to their run time.
const double LEAD_IN = double(MetronomeEngine::LEAD_IN_FRAMES) / SAMPLE_RATE;

// Also serves as a column type in the tables below. None opens the window without an entry, so
// that edits have nowhere to be stored.
enum class Entry { None, Asset, Collection };

// A timer window on the simulated loop, whose engine plays into a fake device that the loop
// drives: each time the clock moves, the blocks due by then are rendered on the spot.
struct Rig {
    explicit Rig(Entry entry = Entry::None, int bpm = 120,
                 const QString& subdivision = QStringLiteral("quarter"),
                 const QString& time_signature = QStringLiteral("4/4"), int minutes = 5)
        : owner(library.db.store())
    {
        auto made =
            std::make_unique<MetronomeEngine>(44100, 4, std::make_unique<FakeAudioOutput>(audio));
        // Taken before the engine is moved into the services. The window owns it afterwards, so
        // this pointer is good only while dialog exists.
        engine = made.get();
        TimerServices services;
        services.owner = &owner;
        services.alarm = &alarm;
        services.clock = &loop.clock;
        // The count and the metronome get their ticks from the same loop, so one run moves both
        // along on a single clock.
        services.ticks = loop.make_ticks();
        services.metronome = std::move(made);
        // A factory and not a ready object. It captures the rig's address, so the rig must not
        // move while the window lives.
        services.metronome_ticks = [this] {
            return loop.make_ticks();
        };
        std::optional<qint64> entry_id;
        if (entry != Entry::None)
            entry_id = entry == Entry::Asset ? library.asset_entry : library.collection_entry;
        dialog = std::make_unique<TimerDialog>(std::move(services), minutes,
                                               QStringLiteral("Scales"), entry_id, bpm, subdivision,
                                               QStringLiteral("countdown"), time_signature);
        // The audio is fed before anything is observed, so the engine has rendered up to the
        // present moment by the time a test looks at the discs.
        loop.before_tick = [this] {
            feed_audio();
            if (observe)
                observe();
        };
    }

    void feed_audio()
    {
        const double now = loop.clock.now().count();
        audio.now = now;
        // A stream opened since the last call starts its own timeline: its first frame is now.
        // Without this reset, a restarted metronome would go on from the frame count of the closed
        // stream.
        if (audio.opened != streams_seen) {
            streams_seen = audio.opened;
            stream_start = now;
            frames = 0;
        }
        // With no stream open there is nothing to render. This also keeps engine from being used
        // once the window that owns it is gone, provided the window closed its stream.
        if (audio.open_streams() == 0)
            return;
        // Two floats per frame, one for each channel.
        std::array<float, 2 * MetronomeEngine::FRAMES_PER_BUFFER> block{};
        // Renders until the stream reaches 0.05 s past the clock. One second into a stream that is
        // 1.05 s, or 46305 frames, rounded up to whole blocks. A second call at the same moment
        // finds the frames already there and adds none.
        while (stream_start + double(frames) / SAMPLE_RATE < now + DEVICE_AHEAD) {
            // The last argument is the moment the block's first frame is due, worked out from the
            // frames rendered so far. Adding up the total and not small time steps keeps rounding
            // errors from piling up.
            engine->process_block(block.data(), MetronomeEngine::FRAMES_PER_BUFFER, 0,
                                  stream_start + double(frames) / SAMPLE_RATE);
            frames += MetronomeEngine::FRAMES_PER_BUFFER;
        }
    }

    // Takes a duration, while the loop wants a point in time, so calls in a row add up.
    void run(double seconds) { loop.run_until(loop.clock.now() + Seconds(seconds)); }

    template <typename T> T* child(const QString& name, int index = 0)
    {
        const auto found = dialog->findChildren<T*>(name);
        return index < found.size() ? found.at(index) : nullptr;
    }
    MetronomeGroup* group() { return dialog->findChild<MetronomeGroup*>(); }
    BeatDisplay* compact_disc()
    {
        return child<BeatDisplay>(QStringLiteral("CompactBeatIndicator"));
    }
    BeatDisplay* large_disc() { return child<BeatDisplay>(QStringLiteral("BeatIndicator")); }
    QLabel* counter() { return child<QLabel>(QStringLiteral("BeatPosition")); }
    ClickableLabel* bpm_label() { return child<ClickableLabel>(QStringLiteral("CompactBpmLabel")); }
    // Both start buttons share one object name, and their order of creation tells them apart.
    QPushButton* timer_button() { return child<QPushButton>(QStringLiteral("CompactBtn"), 0); }
    QPushButton* metronome_button() { return child<QPushButton>(QStringLiteral("CompactBtn"), 1); }
    QPushButton* icon_button(const QString& tooltip)
    {
        // Looks buttons up by tooltip, since a face may be only a symbol. The first match wins,
        // and no match gives null.
        for (auto* button : dialog->findChildren<QPushButton*>(QStringLiteral("CompactIconBtn"))) {
            if (button->toolTip() == tooltip)
                return button;
        }
        return nullptr;
    }

    // Compact, the timer and the metronome started from ▶♪.
    void play_compact()
    {
        dialog->_switch_to_compact();
        metronome_button()->click();
        // Feeding at once fixes the start of the new stream at the moment of the press. Left to
        // the first step of the loop, the start would be taken after the clock had already moved,
        // and all beats would shift.
        feed_audio();
    }

    Library library;
    // Built from the library's store, so library has to stay declared above it.
    FakeOwner owner;
    CountingAlarm alarm;
    SimulatedLoop loop;
    FakeAudioOutput::State audio;
    MetronomeEngine* engine = nullptr; // owned by the dialog
    std::function<void()> observe;
    // The number of opened streams already taken into account. A difference from audio.opened
    // tells feed_audio that a new one has begun.
    int streams_seen = 0;
    double stream_start = 0.0;
    std::int64_t frames = 0;
    // Declared last so that it is destroyed first, while the loop, the alarm and the owner it
    // points to still exist. Being a pointer, it also lets a test end the window early and look at
    // what remains.
    std::unique_ptr<TimerDialog> dialog;
};

// What a disc shows at its centre: "idle", "accent" (red) or "beat" (green, on or between beats).
QString look(QWidget* disc)
{
    // Grabbing paints the widget into an image, so this also works for the disc of the form that
    // is not in view.
    const QImage image = disc->grab().toImage();
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    // Red must lead green by more than 60 to count as an accent, and the other way round for a
    // beat. A grey centre, or one such as red 130 and green 100, falls through to idle.
    if (centre.red() > centre.green() + 60)
        return QStringLiteral("accent");
    if (centre.green() > centre.red() + 60)
        return QStringLiteral("beat");
    return QStringLiteral("idle");
}

struct Seen {
    int flashes = 0;
    int accents = 0;
    // Counts the steps at which the other disc was lit, not separate flashes. The expected value
    // is 0, so the difference matters only when a failure is read.
    int other_disc_flashes = 0;
    QStringList counter; // each text the counter showed, in order
};

// Lets `seconds` pass while watching both discs and the counter at every step of the loop.
Seen watch(Rig& rig, BeatDisplay* in_view, BeatDisplay* other, double seconds)
{
    Seen seen;
    QString last = QStringLiteral("idle");
    // The hook refers to local variables of this function. It therefore has to be cleared before
    // returning, or the next run of the rig would write into a dead stack frame.
    rig.observe = [&] {
        const QString now = look(in_view);
        // A flash is counted when the look changes to something other than idle. Two flashes of
        // the same colour count as two only if the disc was seen idle in between, so a disc that
        // stayed lit would give too low a number.
        if (now != last && now != u"idle") {
            ++seen.flashes;
            seen.accents += now == u"accent";
        }
        last = now;
        seen.other_disc_flashes += look(other) != u"idle";
        const QString text = rig.counter()->text();
        // Records a text only when it differs from the one before, so a text that stays through
        // several steps appears once.
        if (seen.counter.isEmpty() || seen.counter.back() != text)
            seen.counter << text;
    };
    rig.run(seconds);
    rig.observe = nullptr;
    return seen;
}

QString stored(Rig& rig, Entry entry)
{
    // Reads from the database on each call. Anything other than Asset reads the collection, so
    // Entry::None must not be passed.
    const PracticeSettings settings =
        entry == Entry::Asset ? rig.library.db->get_asset(rig.library.asset.id)->settings
                              : rig.library.db->get_collection(rig.library.collection)->settings;
    // A setting that is not stored shows as "-", which keeps it apart from a stored default: "- -"
    // is an item without either value, "124 eighth" one with both.
    return QStringLiteral("%1 %2").arg(settings.bpm ? QString::number(*settings.bpm)
                                                    : QStringLiteral("-"),
                                       settings.subdivision.value_or(QStringLiteral("-")));
}

int stored_volume()
{
    // Reads the preference itself and not the slider, so it shows what would be found the next
    // time a window opens.
    return prefs::read(prefs::METRONOME_VOLUME);
}

QString volume_file()
{
    return prefs::open_scope(prefs::scope::TIMER_SETTINGS)->fileName();
}

void set_spacebar_mode(const char* mode)
{
    auto settings = prefs::open_scope(prefs::COMPACT_SPACEBAR_MODE.scope);
    prefs::write(*settings, prefs::COMPACT_SPACEBAR_MODE, QString::fromLatin1(mode));
}

// The two measures of on-beat counter texts: "1/3", "2/3", "3/3", "1/3", ...
QStringList two_measures(int beats)
{
    // Divisions between the beats add no texts here. A counter that changed on an eighth or a
    // triplet would therefore fail the comparison.
    QStringList texts;
    for (int measure = 0; measure < 2; ++measure) {
        for (int beat = 1; beat <= beats; ++beat)
            texts << QStringLiteral("%1/%2").arg(beat).arg(beats);
    }
    return texts;
}

} // namespace

// Each test builds its own rig, but the volume and the Space mode are preferences outside it,
// which is why init() puts those back before each run.
class TestTimerMetronome : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The path may hold a folder, left by the failed volume write, or an ordinary file. One of
        // the two calls clears it, and the other has nothing to do.
        QDir(volume_file()).removeRecursively();
        QFile::remove(volume_file());
        // Written anew each time because one row of the timer path test switches to the other
        // mode, which would otherwise reach the tests after it.
        set_spacebar_mode(prefs::SPACEBAR_METRONOME_ONLY);
    }

    void builds_the_controls()
    {
        Rig rig(Entry::None, 96, QStringLiteral("triplet"), QStringLiteral("6/8"));
        MetronomeGroup* group = rig.group();
        QCOMPARE(group->title(), QStringLiteral("Metronome"));
        QCOMPARE(group->spin_bpm()->minimum(), 40);
        QCOMPARE(group->spin_bpm()->maximum(), 208);
        QCOMPARE(group->spin_bpm()->text(), QStringLiteral("96 bpm"));
        QCOMPARE(group->combo_time_signature()->currentText(), QStringLiteral("6/8"));
        QCOMPARE(group->combo_time_signature()->count(), 6);
        QCOMPARE(group->combo_subdivision()->currentText(), QStringLiteral("Triplets"));
        QCOMPARE(group->volume_slider()->width(), 120);
        QCOMPARE(group->volume_label()->text(), QStringLiteral("80%"));
        QCOMPARE(rig.compact_disc()->size(), QSize(28, 28));
        QCOMPARE(rig.bpm_label()->text(), QStringLiteral("♩96"));
        QCOMPARE(rig.bpm_label()->toolTip(), QStringLiteral("Click to edit BPM"));
        QCOMPARE(rig.icon_button(QStringLiteral("Volume control"))->text(), QStringLiteral("🔊"));
        // The engine must hold the opening values before anything is started, not take them over
        // only at the first press.
        QCOMPARE(rig.engine->bpm(), 96);
        QCOMPARE(rig.engine->subdivision(), QStringLiteral("triplet"));
        // In 6/8 each eighth is a beat, so the measure has six and not two.
        QCOMPARE(rig.engine->beats_per_measure(), 6);
        for (QWidget* control : rig.dialog->findChildren<QWidget*>()) {
            if (qobject_cast<QComboBox*>(control) || qobject_cast<QSlider*>(control) ||
                qobject_cast<BeatDisplay*>(control))
                QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
        }

        // "dotted" is not a division the window knows. The control and the engine must both fall
        // back to quarters, or the window would show one thing and play another.
        Rig unknown(Entry::None, 60, QStringLiteral("dotted"));
        QCOMPARE(unknown.group()->combo_subdivision()->currentText(),
                 QStringLiteral("Quarter Notes"));
        QCOMPARE(unknown.engine->subdivision(), QStringLiteral("quarter"));
    }

    void run_flashes_the_disc_in_view_data()
    {
        QTest::addColumn<int>("bpm");
        QTest::addColumn<QString>("subdivision");
        QTest::addColumn<QString>("time_signature");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("ticks_per_measure");

        // Ticks per measure are beats times divisions: 4 * 2 = 8 here, 3 * 3 = 9 for the triplets
        // and 2 * 4 = 8 for the sixteenths.
        QTest::newRow("120 eighths 4/4") << 120 << "eighth"
                                         << "4/4" << true << 8;
        QTest::newRow("60 triplets 3/4") << 60 << "triplet"
                                         << "3/4" << true << 9;
        // Quarters mean one click on each beat, whatever the lower number of the signature says,
        // so 6/8 gives six clicks.
        QTest::newRow("100 quarters 6/8: six clicks") << 100 << "quarter"
                                                      << "6/8" << true << 6;
        QTest::newRow("208 quarters 7/8") << 208 << "quarter"
                                          << "7/8" << true << 7;
        QTest::newRow("90 sixteenths 2/4, expanded") << 90 << "sixteenth"
                                                     << "2/4" << false << 8;
    }
    void run_flashes_the_disc_in_view()
    {
        QFETCH(int, bpm);
        QFETCH(QString, subdivision);
        QFETCH(QString, time_signature);
        QFETCH(bool, compact);
        QFETCH(int, ticks_per_measure);

        Rig rig(Entry::None, bpm, subdivision, time_signature);
        // The disc in view must flash and the other must stay dark, so the form decides which is
        // which.
        BeatDisplay* in_view = compact ? rig.compact_disc() : rig.large_disc();
        BeatDisplay* other = compact ? rig.large_disc() : rig.compact_disc();
        if (compact) {
            rig.play_compact();
        } else {
            // The expanded form starts the metronome by a direct call, without the count. The feed
            // afterwards fixes the start of the stream, as play_compact() does.
            rig.dialog->show();
            rig.dialog->_start_metronome();
            rig.feed_audio();
        }
        // At 120 in 4/4 a beat lasts 0.5 s and a measure 2 s. With eight ticks the spacing is 0.25
        // s, so the sixteenth tick falls 3.75 s after the lead-in and the watch ends at 3.875 s,
        // before a seventeenth.
        const double measure = 60.0 / bpm * beats_per_measure(time_signature);
        const double spacing = measure / ticks_per_measure;
        // Up to half a tick after the last tick of the second measure.
        const Seen seen = watch(rig, in_view, other, LEAD_IN + 2 * measure - spacing / 2);

        QCOMPARE(seen.flashes, 2 * ticks_per_measure);
        // One accent for each of the two measures. More would mean that ordinary beats are shown
        // in red.
        QCOMPARE(seen.accents, 2);
        QCOMPARE(seen.other_disc_flashes, 0);
        if (compact)
            QCOMPARE(seen.counter, two_measures(beats_per_measure(time_signature)));
    }

    void time_signature_change_moves_the_counter_data()
    {
        QTest::addColumn<bool>("from_owner");
        QTest::newRow("Time Sig control") << false;
        QTest::newRow("practice window") << true;
    }
    void time_signature_change_moves_the_counter()
    {
        QFETCH(bool, from_owner);

        Rig rig(Entry::Asset, 120);
        const QString before = rig.library.db->get_asset(rig.library.asset.id)
                                   ->settings.time_signature.value_or(QString());
        rig.play_compact();
        // At 120 the beats are 0.5 s apart, so the fourth comes 1.5 s after the first. The extra
        // 0.05 s puts the check just behind it.
        rig.run(LEAD_IN + 1.5 + 0.05); // just past the fourth beat
        QCOMPARE(rig.counter()->text(), QStringLiteral("4/4"));

        // Both routes must end the same way: one changes the metronome the window shows, the other
        // the window's own control.
        if (from_owner)
            rig.dialog->metronome().state().set_time_signature(QStringLiteral("3/4"));
        else
            rig.group()->combo_time_signature()->setCurrentText(QStringLiteral("3/4"));
        // No time passes between the change and this check, so the counter has to move at once and
        // not with the next tick.
        QCOMPARE(rig.counter()->text(), QStringLiteral("1/3"));
        QCOMPARE(rig.engine->beats_per_measure(), 3);
        QCOMPARE(rig.group()->combo_time_signature()->currentText(), QStringLiteral("3/4"));
        QVERIFY(rig.dialog->metronome().is_running());
        // The time signature is only played and never written to the asset, whichever side changed
        // it.
        QCOMPARE(rig.library.db->get_asset(rig.library.asset.id)
                     ->settings.time_signature.value_or(QString()),
                 before);

        // The next tick is a downbeat of the new measure, and the count runs on in it.
        rig.run(1.0);
        // The change came 0.05 s after a beat, so the next ticks fall 0.45 s and 0.95 s later.
        // They are beats one and two of the new measure, and the third is still to come when the
        // run ends.
        QCOMPARE(rig.counter()->text(), QStringLiteral("2/3"));
    }

    void timer_paths_start_and_stop_it_data()
    {
        QTest::addColumn<QString>("actions");
        QTest::addColumn<bool>("metronome");
        QTest::addColumn<bool>("counting");
        QTest::addColumn<QString>("face");

        QTest::newRow("▶♪") << "go+m" << true << true << "⏸♪";
        QTest::newRow("▶ alone") << "go" << false << true << "⏸♪";
        QTest::newRow("either button pauses both") << "go+m go" << false << false << "▶♪";
        // The first press starts both and the second pauses both. The third comes from the plain
        // timer button, so the earlier choice of the metronome must not come back.
        QTest::newRow("▶ after a pause starts without it")
            << "go+m go go" << false << true << "⏸♪";
        // The button shows its pause face although the count stands still, since the metronome
        // alone is enough for that.
        QTest::newRow("Space: metronome alone") << "space" << true << false << "⏸♪";
        QTest::newRow("Space twice") << "space space" << false << false << "▶♪";
        QTest::newRow("Space while counting") << "go space" << true << true << "⏸♪";
        // The plain timer button starts without the metronome only if none is sounding. One that
        // Space has already started plays on.
        QTest::newRow("Space, then a start keeps it") << "space go" << true << true << "⏸♪";
        // The start button of the expanded form records the choice without starting anything.
        // Space in the other mode then starts the count and the metronome together.
        QTest::newRow("Space timer_and_metronome after Start with Metronome")
            << "with space-both" << true << true << "⏸♪";
        // The window is opened for one minute. Second 61 is the tick that ends the count, and the
        // metronome must stop with it.
        QTest::newRow("expiry silences it") << "go+m +61" << false << false << "▶♪";
        QTest::newRow("reset") << "go+m reset" << false << false << "▶♪";
        // Reset must also stop a metronome that plays alone, with no count running that it could
        // stop along with.
        QTest::newRow("reset while only the metronome plays")
            << "space reset" << false << false << "▶♪";
        QTest::newRow("mode switch") << "go+m arrow" << false << false << "▶♪";
    }
    void timer_paths_start_and_stop_it()
    {
        QFETCH(QString, actions);
        QFETCH(bool, metronome);
        QFETCH(bool, counting);
        QFETCH(QString, face);

        // One minute, so that the expiry row needs only a short run.
        Rig rig(Entry::None, 120, QStringLiteral("quarter"), QStringLiteral("4/4"), 1);
        rig.dialog->_switch_to_compact();
        for (const QString& action : actions.split(u' ')) {
            // The exact words are tried before the "+" form, which passes its number on as
            // seconds. An unknown word fails the test at once, since QFAIL returns from this
            // function.
            if (action == u"go")
                rig.timer_button()->click();
            else if (action == u"go+m")
                rig.metronome_button()->click();
            else if (action == u"space")
                QTest::keyClick(rig.dialog.get(), Qt::Key_Space);
            else if (action == u"space-both") {
                // The preference changes while the window is open, so the key press right after it
                // must already follow the new value.
                set_spacebar_mode(prefs::SPACEBAR_TIMER_AND_METRONOME);
                QTest::keyClick(rig.dialog.get(), Qt::Key_Space);
            } else if (action == u"with")
                rig.dialog->start_with_metronome();
            else if (action == u"reset")
                rig.icon_button(QStringLiteral("Reset"))->click();
            else if (action == u"arrow")
                QTest::mouseClick(rig.child<ClickableLabel>(QStringLiteral("CompactModeArrow")),
                                  Qt::LeftButton);
            else if (action.startsWith(u'+'))
                rig.run(action.mid(1).toDouble());
            else
                QFAIL(qPrintable(action));
        }
        // Three places have to agree: the window's metronome, the engine and the device. A stopped
        // engine with its stream left open would show only in the last.
        QCOMPARE(rig.dialog->metronome().is_running(), metronome);
        QCOMPARE(rig.engine->is_running(), metronome);
        QCOMPARE(rig.audio.open_streams(), metronome ? 1 : 0);
        QCOMPARE(rig.dialog->timer().is_running(), counting);
        QCOMPARE(rig.metronome_button()->text(), face);
    }

    void closing_silences_and_keeps_settings_data()
    {
        QTest::addColumn<QString>("route");
        // A metronome that plays alone has no running count, so closing must stop it by itself and
        // not merely as part of pausing the count.
        QTest::addColumn<bool>("alone"); // started by Space, without the count
        QTest::newRow("window close") << "close" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Return to Playlist") << "return" << false;
        QTest::newRow("window close, metronome alone") << "close" << true;
        QTest::newRow("Escape, metronome alone") << "escape" << true;
        QTest::newRow("Return to Playlist, metronome alone") << "return" << true;
    }
    void closing_silences_and_keeps_settings()
    {
        QFETCH(QString, route);
        QFETCH(bool, alone);

        Rig rig(Entry::None, 132, QStringLiteral("eighth"));
        if (alone) {
            rig.dialog->_switch_to_compact();
            QTest::keyClick(rig.dialog.get(), Qt::Key_Space);
            // Space does not go through play_compact(), so the start of the stream has to be fixed
            // here by hand.
            rig.feed_audio();
        } else {
            rig.play_compact();
        }
        rig.run(1.0);
        QVERIFY(rig.dialog->metronome().is_running());
        if (route == u"close")
            rig.dialog->close();
        else if (route == u"escape")
            QTest::keyClick(rig.dialog.get(), Qt::Key_Escape);
        else
            rig.icon_button(QStringLiteral("Return to Playlist"))->click();

        QVERIFY(!rig.dialog->isVisible());
        QVERIFY(!rig.dialog->metronome().is_running());
        QCOMPARE(rig.audio.open_streams(), 0);
        // The disc must not stay lit from the last beat, or it would still show that beat when the
        // window is opened again.
        QCOMPARE(look(rig.compact_disc()), QStringLiteral("idle"));

        // Shown again, it plays what it played before.
        rig.play_compact();
        // A second stream has been opened by now. Just one being open shows that the first was
        // closed and not left beside it.
        QCOMPARE(rig.audio.open_streams(), 1);
        QCOMPARE(rig.engine->bpm(), 132);
        QCOMPARE(rig.engine->subdivision(), QStringLiteral("eighth"));
    }

    void destruction_closes_the_stream()
    {
        Rig rig;
        rig.play_compact();
        rig.run(0.5);
        QCOMPARE(rig.audio.open_streams(), 1);
        rig.dialog.reset();
        // The audio state belongs to the rig and can still be read after the window has gone. The
        // count of 1 shows that the teardown did not open a stream again on its way out.
        QCOMPARE(rig.audio.opened, 1);
        QCOMPARE(rig.audio.open_streams(), 0);
    }

    void stored_volume_reaches_engine_and_alarm()
    {
        // Must be stored before the rig is built, because the slider, the engine and the alarm are
        // expected to hold 35 right after construction.
        prefs::write(*prefs::open_scope(prefs::scope::TIMER_SETTINGS), prefs::METRONOME_VOLUME, 35);
        Rig rig;
        QCOMPARE(rig.group()->volume_slider()->value(), 35);
        QCOMPARE(rig.group()->volume_label()->text(), QStringLiteral("35%"));
        QCOMPARE(rig.engine->volume(), 0.35f);
        // The alarm shares the metronome's volume, so the one slider must reach both.
        QCOMPARE(rig.alarm.volume, 0.35);

        rig.group()->volume_slider()->setValue(60);
        QCOMPARE(rig.group()->volume_label()->text(), QStringLiteral("60%"));
        QCOMPARE(rig.engine->volume(), 0.6f);
        QCOMPARE(rig.alarm.volume, 0.6);
        // Volume changes are written once they have settled. The flush forces the write, so the
        // check below need not wait.
        rig.dialog->metronome().state().flush();
        QCOMPARE(stored_volume(), 60);
    }

    void volume_popup_drives_the_slider()
    {
        Rig rig;
        rig.dialog->_switch_to_compact();
        QPushButton* button = rig.icon_button(QStringLiteral("Volume control"));
        button->click();
        auto* popup = rig.dialog->findChild<VolumePopup*>();
        QVERIFY(popup);
        // Watches the pop-up, and turns null by itself when it is deleted. A plain pointer could
        // not show that at the end of the test.
        QPointer<VolumePopup> alive(popup);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->windowTitle(), QStringLiteral("Volume"));
        // The pop-up opens 5 pixels below the button's lower edge and 80 to the left of it, in
        // screen coordinates because it is a window of its own.
        QCOMPARE(popup->pos(), button->mapToGlobal(QPoint(0, button->height())) + QPoint(-80, 5));
        auto* value = popup->findChild<QLabel*>(QStringLiteral("PopupValue"));
        QCOMPARE(value->text(), QStringLiteral("80%"));
        auto* slider = popup->findChild<QSlider*>();
        QVERIFY(slider->minimumWidth() >= 200);

        // The pop-up has its own slider, but a change there must move the group's slider as well,
        // so that the two never show different volumes.
        slider->setValue(55);
        QCOMPARE(value->text(), QStringLiteral("55%"));
        QCOMPARE(rig.group()->volume_slider()->value(), 55);
        QCOMPARE(rig.engine->volume(), 0.55f);
        rig.dialog->metronome().state().flush();
        QCOMPARE(stored_volume(), 55);

        for (auto* done : popup->findChildren<QPushButton*>()) {
            if (done->text() == u"Done")
                done->click();
        }
        // A deferred deletion waits for the event loop, which this test does not return to.
        // Sending those events by hand carries it out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
    }

    // The practice window changes the same metronome, and stores what it changes itself.
    void changes_elsewhere_show_play_at_once_and_store_nothing()
    {
        Rig rig(Entry::Asset, 120);
        const QString before = stored(rig, Entry::Asset);
        rig.play_compact();
        PracticeMetronome& metronome = rig.dialog->metronome().state();
        metronome.set_bpm(150);
        metronome.set_subdivision(QStringLiteral("triplet"));
        metronome.set_subdivision(QStringLiteral("dotted")); // not a division: ignored
        QCOMPARE(rig.engine->bpm(), 150);
        QCOMPARE(rig.engine->subdivision(), QStringLiteral("triplet"));
        QCOMPARE(rig.group()->spin_bpm()->value(), 150);
        QCOMPARE(rig.group()->combo_subdivision()->currentText(), QStringLiteral("Triplets"));
        QCOMPARE(rig.bpm_label()->text(), QStringLiteral("♩150"));
        // If the changes had been taken for edits of this window, a write would be waiting and
        // this flush would carry it out. The unchanged asset shows that none was.
        rig.dialog->metronome().flush();
        QCOMPARE(stored(rig, Entry::Asset), before);
        QCOMPARE(rig.owner.refreshes, 0);

        // Volume is the exception: it is a preference and not a setting of the entry, so the
        // shared metronome stores it itself, whoever changes it.
        metronome.set_volume(30);
        QCOMPARE(rig.engine->volume(), 0.3f);
        QCOMPARE(rig.group()->volume_slider()->value(), 30);
        QCOMPARE(rig.group()->volume_label()->text(), QStringLiteral("30%"));
        metronome.flush();
        QCOMPARE(stored_volume(), 30);

        // A pause and a new start play what the controls now hold.
        rig.metronome_button()->click();
        rig.metronome_button()->click();
        QVERIFY(rig.engine->is_running());
        QCOMPARE(rig.engine->bpm(), 150);
        QCOMPARE(rig.engine->subdivision(), QStringLiteral("triplet"));
    }

    // A run of spin-box steps is one edit: one write, of the value it ended on, made when the
    // edit settles, when asked to, or at the latest when the window goes. The volume likewise.
    void settled_edits_store_once_with_the_last_value_data()
    {
        QTest::addColumn<QString>("settles"); // "flush", "wait" or "destroy"
        QTest::newRow("flushed") << "flush";
        QTest::newRow("settled") << "wait";
        QTest::newRow("window destroyed") << "destroy";
    }
    void settled_edits_store_once_with_the_last_value()
    {
        QFETCH(QString, settles);

        Rig rig(Entry::Asset, 120);
        // Three steps of one drag. Only the last, 70, may end up in the preferences.
        for (int percent : {60, 65, 70})
            rig.group()->volume_slider()->setValue(percent);
        QSpinBox* spin = rig.group()->spin_bpm();
        // Five steps up take 120 to 125, and the step down after the change of division makes it
        // 124. Tempo and division count as one edit, which the single refresh below confirms.
        for (int step = 0; step < 5; ++step)
            spin->stepUp();
        rig.group()->combo_subdivision()->setCurrentText(QStringLiteral("Eighth Notes"));
        spin->stepDown();
        QCOMPARE(rig.engine->bpm(), 124);
        QCOMPARE(rig.engine->subdivision(), QStringLiteral("eighth"));

        // Two flushes are needed, since tempo and division are stored on the entry by the window's
        // metronome and the volume by the shared state.
        if (settles == u"flush") {
            rig.dialog->metronome().flush();
            rig.dialog->metronome().state().flush();
        } else if (settles == u"wait") {
            // Waits in real time with Qt's event loop running. The simulated clock stands still
            // here, so the settling does not depend on it.
            QTRY_COMPARE(rig.owner.refreshes, 1);
            QTRY_COMPARE(stored_volume(), 70);
        } else {
            rig.dialog.reset();
        }
        QCOMPARE(rig.owner.refreshes, 1);
        QCOMPARE(stored(rig, Entry::Asset), QStringLiteral("124 eighth"));
        QCOMPARE(stored_volume(), 70);

        // Nothing is left to write twice.
        if (rig.dialog)
            rig.dialog.reset();
        // Destroying the window writes whatever is still waiting. After a flush or a settled edit
        // nothing is, so the number of refreshes must not go up again.
        QCOMPARE(rig.owner.refreshes, 1);
    }

    void control_changes_store_on_the_entry_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("asset");      // what the asset holds after, or "same"
        QTest::addColumn<QString>("collection"); // likewise
        QTest::addColumn<QString>("heard");      // the engine's tempo and division

        // "same" stands for the value read before the action, so the rows need not know what the
        // library starts with.
        QTest::newRow("no entry, tempo") << Entry::None << "bpm 90"
                                         << "same"
                                         << "same"
                                         << "90 quarter";
        QTest::newRow("no entry, division") << Entry::None << "division Triplets"
                                            << "same"
                                            << "same"
                                            << "120 triplet";
        QTest::newRow("no entry, tempo editor") << Entry::None << "editor 100"
                                                << "same"
                                                << "same"
                                                << "100 quarter";
        QTest::newRow("asset, tempo") << Entry::Asset << "bpm 90"
                                      << "90 quarter"
                                      << "same"
                                      << "90 quarter";
        QTest::newRow("asset, division") << Entry::Asset << "division Sixteenth Notes"
                                         << "120 sixteenth"
                                         << "same"
                                         << "120 sixteenth";
        QTest::newRow("asset, tempo editor") << Entry::Asset << "editor 100"
                                             << "100 quarter"
                                             << "same"
                                             << "100 quarter";
        QTest::newRow("collection, tempo") << Entry::Collection << "bpm 90"
                                           << "same"
                                           << "90 quarter"
                                           << "90 quarter";
        QTest::newRow("collection, tempo editor") << Entry::Collection << "editor 100"
                                                  << "same"
                                                  << "100 quarter"
                                                  << "100 quarter";
        // Confirming the tempo already set is no edit. Nothing may be written, so a tempo the item
        // does not hold itself is not pinned to it.
        QTest::newRow("tempo editor, same tempo") << Entry::Asset << "editor 120"
                                                  << "same"
                                                  << "same"
                                                  << "120 quarter";
        // The word has no number after it, which the test turns into a cancelled input dialog.
        QTest::newRow("tempo editor, cancelled") << Entry::Asset << "editor"
                                                 << "same"
                                                 << "same"
                                                 << "120 quarter";
    }
    void control_changes_store_on_the_entry()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, action);
        QFETCH(QString, asset);
        QFETCH(QString, collection);
        QFETCH(QString, heard);

        Rig rig(entry, 120);
        // Both items are read, so that a change written to the wrong one is noticed as well.
        const QString asset_before = stored(rig, Entry::Asset);
        const QString collection_before = stored(rig, Entry::Collection);
        // Everything after the first space, so "division Sixteenth Notes" gives "Sixteenth Notes"
        // with its own space kept. A bare "editor" gives an empty string.
        const QString value = action.section(u' ', 1);
        if (action.startsWith(u"bpm")) {
            rig.group()->spin_bpm()->setValue(value.toInt());
        } else if (action.startsWith(u"division")) {
            rig.group()->combo_subdivision()->setCurrentText(value);
        } else {
            InputAnswerer input(value.isEmpty() ? std::nullopt : std::optional(value.toInt()));
            rig.dialog->_switch_to_compact();
            QTest::mouseClick(rig.bpm_label(), Qt::LeftButton);
            QCOMPARE(input.asked, QStringLiteral("Edit BPM|Tempo (BPM):|120"));
        }
        // Changes made with the controls are stored only after they settle. Flushing makes the
        // write happen before the library is read.
        rig.dialog->metronome().flush();

        QCOMPARE(stored(rig, Entry::Asset), asset == u"same" ? asset_before : asset);
        QCOMPARE(stored(rig, Entry::Collection),
                 collection == u"same" ? collection_before : collection);
        QCOMPARE(QString::number(rig.engine->bpm()) + u' ' + rig.engine->subdivision(), heard);
        QCOMPARE(rig.bpm_label()->text(), QStringLiteral("♩") + heard.section(u' ', 0, 0));
        // Reads the same values again through the playlist entry, which must show what was stored
        // on its asset. The -1 stands for a missing tempo and can match no row.
        if (entry == Entry::Asset && asset != u"same") {
            const auto settings =
                rig.library.db->get_playlist_item_by_id(rig.library.asset_entry)->settings;
            QCOMPARE(QString::number(settings.bpm.value_or(-1)) + u' ' +
                         settings.subdivision.value_or(QString()),
                     asset);
        }
    }

    void tempo_editor_keeps_the_controls_range()
    {
        Rig rig(Entry::Asset, 120);
        rig.play_compact();
        // 250 lies outside the range offered, so the answer shows what happens to a value the
        // dialog itself should not let through.
        InputAnswerer input(250);
        QTest::mouseClick(rig.bpm_label(), Qt::LeftButton);
        QCOMPARE(input.range, QStringLiteral("40..208"));
        // The value is cut down to the upper limit of 208, and the engine, the control, the label
        // and the stored setting must all agree on it.
        QCOMPARE(rig.engine->bpm(), 208);
        QCOMPARE(rig.group()->spin_bpm()->value(), 208);
        QCOMPARE(rig.bpm_label()->text(), QStringLiteral("♩208"));
        // No flush comes before this, unlike after changes in the spin box. The tempo editor has
        // to store its value by the time the click has been handled.
        QCOMPARE(stored(rig, Entry::Asset), QStringLiteral("208 quarter"));

        // Pausing and starting again must not bring back the 250 that was entered.
        rig.metronome_button()->click();
        rig.metronome_button()->click();
        QCOMPARE(rig.engine->bpm(), 208);
    }

    void failed_writes_print_and_keep_the_dialog_usable_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("heard");

        // The last column is tempo, division and volume as the engine holds them. The 0.80 is the
        // volume the window starts with when none is stored.
        QTest::newRow("tempo") << "bpm"
                               << "Error saving BPM: "
                               << "90 quarter 0.80";
        QTest::newRow("division") << "division"
                                  << "Error saving subdivision: "
                                  << "120 triplet 0.80";
        QTest::newRow("tempo editor") << "editor"
                                      << "Error saving BPM: "
                                      << "100 quarter 0.80";
        QTest::newRow("volume") << "volume"
                                << "Error saving volume: "
                                << "120 quarter 0.55";
    }
    void failed_writes_print_and_keep_the_dialog_usable()
    {
        QFETCH(QString, action);
        QFETCH(QString, line);
        QFETCH(QString, heard);

        Rig rig(Entry::Asset, 120);
        rig.dialog->_switch_to_compact();
        // Comes after the rig, because building the library needs writes that work.
        make_writes_fail(rig.library.db.store());
        LogCapture log;
        if (action == u"bpm") {
            rig.group()->spin_bpm()->setValue(90);
        } else if (action == u"division") {
            rig.group()->combo_subdivision()->setCurrentText(QStringLiteral("Triplets"));
        } else if (action == u"editor") {
            InputAnswerer input(100);
            QTest::mouseClick(rig.bpm_label(), Qt::LeftButton);
        } else {
            // The preferences file cannot be written where a folder stands in its way.
            QDir().mkpath(volume_file());
            // The folder made just above sits where the preferences file belongs. init() removes
            // it again before the next test.
            rig.group()->volume_slider()->setValue(55);
        }
        // Both flushes run in each row. Only the changed value has anything to write, so one line
        // is expected whichever row it is.
        rig.dialog->metronome().flush();
        rig.dialog->metronome().state().flush();

        const QStringList printed = log.messages(QStringLiteral("print"));
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed.front().startsWith(line), qPrintable(printed.front()));
        // The volume goes to a preferences file and not to the database, so its message cannot
        // carry the database's error text.
        if (action != u"volume")
            QVERIFY2(printed.front().contains(u"disk I/O error"), qPrintable(printed.front()));
        // Although nothing was stored, the engine keeps the new value. Two decimals avoid
        // comparing the float exactly, so 0.55f reads "0.55".
        QCOMPARE(QString::number(rig.engine->bpm()) + u' ' + rig.engine->subdivision() + u' ' +
                     QString::number(rig.engine->volume(), 'f', 2),
                 heard);
        // The metronome must still start after the failure, which is what keeps the window usable.
        rig.metronome_button()->click();
        QVERIFY(rig.engine->is_running());
    }
};

KORVANE_WIDGET_TEST_MAIN(TestTimerMetronome)
#include "tst_timer_metronome.moc"
