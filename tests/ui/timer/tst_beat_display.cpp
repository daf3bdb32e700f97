// The beat display: runs of ticks as the metronome produces them, polled every 8 ms on a simulated
// clock, seen through the disc's pixels and the counter; flash expiry, stop and restart, several
// ticks in one poll, measure changes and the move between the window's two discs.

#include "ui/timer/beat_display.h"
#include "ui/timer/beat_flasher.h"

#include "core/practice/practice_settings.h"
#include "support/simulated_ticks.h"
#include "support/simulated_time.h"
#include "support/widget_test_main.h"

#include <QImage>
#include <QSignalSpy>

#include <algorithm>
#include <optional>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

// A display and its flasher on the simulated loop, fed from ticks released once heard.
struct Rig {
    Rig()
    {
        // The fixed size lets look() sample the same points on either disc.
        for (BeatDisplay* display : {&large, &compact})
            display->setFixedSize(100, 100);
        flasher.set_display(&large);
    }

    // Called by the flasher on each poll. Hands over the ticks whose output time has been reached
    // and keeps the later ones for the next poll.
    std::vector<BeatEvent> take_heard()
    {
        ++polls;
        // Moves the heard ticks to the front and returns the position of the first unheard one;
        // the stable form keeps both groups in order. With ticks at 0.010 and 0.510 and the clock
        // at 0.016, just the first is handed over.
        const auto unheard = std::stable_partition(pending.begin(), pending.end(), [this](auto& t) {
            return Seconds(t.output_time) <= loop.clock.now();
        });
        // Copied before the erase, which invalidates the iterator that marks the boundary.
        std::vector<BeatEvent> heard(pending.begin(), unheard);
        pending.erase(pending.begin(), unheard);
        return heard;
    }

    // Declared first because the displays and the flasher take their tick sources from it while
    // being built, and it is destroyed after them. The flasher comes last, so it goes before the
    // discs it draws on.
    SimulatedLoop loop;
    std::vector<BeatEvent> pending;
    int polls = 0;
    int xrun_reports = 0;
    BeatDisplay large{loop.make_ticks()};
    BeatDisplay compact{loop.make_ticks()};
    BeatFlasher flasher{[this] { return take_heard(); }, [this] { ++xrun_reports; },
                        loop.make_ticks()};
};

// What the disc shows, read from its centre and from a point between centre and rim.
QString look(BeatDisplay& display)
{
    // On a disc of 100 by 100 the centre is (50, 50), and (50, 20) lies 30 pixels above it.
    const QImage image = display.grab().toImage();
    const QColor centre = image.pixelColor(50, 50);
    const QColor inner_ring = image.pixelColor(50, 20);
    if (centre == BeatDisplay::IDLE_FILL && inner_ring == BeatDisplay::IDLE_FILL)
        return "idle";
    if (centre == BeatDisplay::ACCENT_FILL && inner_ring == BeatDisplay::ACCENT_FILL)
        return "accent";
    if (centre == BeatDisplay::BEAT_FILL && inner_ring == BeatDisplay::BEAT_FILL)
        return "beat";
    // A subdivision fills just the middle of the disc, so a single sample at the centre could not
    // tell it from a full beat.
    if (centre == BeatDisplay::BEAT_FILL && inner_ring == BeatDisplay::IDLE_FILL)
        return "subdivision";
    // Returns the two colours found, so that a failed comparison prints them.
    return QStringLiteral("unexpected %1 / %2").arg(centre.name(), inner_ring.name());
}

QString expected_look(const BeatEvent& tick)
{
    return tick.is_downbeat ? "accent" : tick.is_subdivision ? "subdivision" : "beat";
}

// Two measures of ticks as the engine reports them, the first a little after the poll began.
std::vector<BeatEvent> measures(int bpm, const QString& subdivision, int beats)
{
    const int per_beat = subdivision_ticks(subdivision);
    // Seconds between ticks: at 120 bpm with two ticks per beat, 60 / 120 / 2 = 0.25.
    const double spacing = 60.0 / bpm / per_beat;
    std::vector<BeatEvent> ticks;
    for (int n = 0; n < 2 * beats * per_beat; ++n) {
        // Division and remainder apply from left to right. With two ticks per beat and four beats,
        // n = 7 gives 7 / 2 = 3, the last beat, while n = 8 gives 4 % 4 = 0 and starts the second
        // measure.
        const int beat = n / per_beat % beats;
        const bool on_beat = n % per_beat == 0;
        // The first tick at 0.0123 s falls between two polls, so it is noticed late, as a real one
        // would be.
        ticks.push_back({beat, on_beat && beat == 0, !on_beat, 0.0123 + n * spacing});
    }
    return ticks;
}

} // namespace

class TestBeatDisplay : public QObject {
    Q_OBJECT

private slots:
    void run_of_ticks_flashes_and_counts_data()
    {
        QTest::addColumn<int>("bpm");
        QTest::addColumn<QString>("subdivision");
        QTest::addColumn<QString>("time_signature");

        QTest::newRow("120 eighths 4/4") << 120 << "eighth"
                                         << "4/4";
        QTest::newRow("60 quarters 3/4") << 60 << "quarter"
                                         << "3/4";
        // Ticks come every 60 / 208 / 4 = 0.072 s, less than a flash lasts. In the other rows they
        // are at least 0.15 s apart.
        QTest::newRow("208 sixteenths 4/4, flashes overlap") << 208 << "sixteenth"
                                                             << "4/4";
        QTest::newRow("90 triplets 6/8") << 90 << "triplet"
                                         << "6/8";
        QTest::newRow("200 eighths 7/8") << 200 << "eighth"
                                         << "7/8";
        QTest::newRow("40 triplets 5/4") << 40 << "triplet"
                                         << "5/4";
    }

    void run_of_ticks_flashes_and_counts()
    {
        QFETCH(int, bpm);
        QFETCH(QString, subdivision);
        QFETCH(QString, time_signature);
        const int beats = beats_per_measure(time_signature);
        Rig rig;
        rig.large.set_beats_per_measure(beats);
        rig.pending = measures(bpm, subdivision, beats);
        // A copy, because take_heard removes ticks from pending while the loop below still needs
        // their times.
        const std::vector<BeatEvent> ticks = rig.pending;

        rig.flasher.start();
        // Nothing has been heard yet, so the disc is idle and the counter already shows the first
        // beat.
        QCOMPARE(look(rig.large), "idle");
        QCOMPARE(rig.large.counter_text(), QStringLiteral("1/%1").arg(beats));

        int beat = 0;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const double at = ticks[i].output_time;
            if (!ticks[i].is_subdivision)
                beat = ticks[i].beat_index;
            // Within one poll of being heard.
            rig.loop.run_until(Seconds(at) + BeatFlasher::POLL_INTERVAL);
            QCOMPARE(look(rig.large), expected_look(ticks[i]));
            // Beat indexes start at 0 and the counter at 1. Subdivisions leave the expected beat
            // unchanged.
            QCOMPARE(rig.large.counter_text(), QStringLiteral("%1/%2").arg(beat + 1).arg(beats));
            QCOMPARE(rig.large.accessibleDescription(),
                     QStringLiteral("Beat %1 of %2").arg(beat + 1).arg(beats));

            // Just before the next tick the flash has ended, unless ticks come faster than it
            // lasts (it starts up to one poll late).
            const double next = i + 1 < ticks.size() ? ticks[i + 1].output_time : at + 1.0;
            rig.loop.run_until(Seconds(next) - 1ms);
            // Spacings from 0.099 to 0.110 s are not checked, because there the delay of the poll
            // decides whether the flash has ended. After the last tick the gap counts as one
            // second, so even the fastest row must end idle.
            if (next - at < 0.099)
                QCOMPARE(look(rig.large), expected_look(ticks[i]));
            else if (next - at > 0.110)
                QCOMPARE(look(rig.large), "idle");
        }
        // The xrun callback has to run once for each poll, whether or not a tick was heard.
        QCOMPARE(rig.xrun_reports, rig.polls);
    }

    void stop_ends_polling_and_start_counts_from_one()
    {
        Rig rig;
        rig.pending = {{0, true, false, 0.010}, {1, false, false, 0.510}, {2, false, false, 1.010}};
        rig.flasher.start();
        rig.loop.run_until(0.520s);
        QCOMPARE(look(rig.large), "beat");

        rig.flasher.start(); // already running: the count goes on
        QCOMPARE(rig.large.counter_text(), "2/4");

        // Stopping ends the flash at once but leaves the count readable.
        rig.flasher.stop();
        QCOMPARE(look(rig.large), "idle");
        QCOMPARE(rig.large.counter_text(), "2/4");
        const int polls = rig.polls;
        // Runs well past the third tick at 1.010 s; as polling has stopped, that tick stays in
        // pending.
        rig.loop.run_until(2s);
        QCOMPARE(rig.polls, polls);
        QCOMPARE(rig.large.counter_text(), "2/4");

        rig.flasher.start();
        QCOMPARE(rig.large.counter_text(), "1/4");
        // One poll after the restart the waiting tick is picked up. Its index of 2 moves the
        // counter straight from 1/4 to 3/4, as the count follows the tick and not the number of
        // ticks seen.
        rig.loop.run_until(2.008s);
        QCOMPARE(look(rig.large), "beat");
        QCOMPARE(rig.large.counter_text(), "3/4");
    }

    void one_poll_with_several_ticks_ends_on_the_last()
    {
        Rig rig;
        QSignalSpy counter(&rig.large, &BeatDisplay::counter_changed);
        // All three ticks are due within 3 ms, before the first poll.
        rig.pending = {{3, false, false, 0.001}, {3, false, true, 0.002}, {0, true, false, 0.003}};
        rig.flasher.start();
        rig.loop.run_until(BeatFlasher::POLL_INTERVAL);
        QCOMPARE(rig.polls, 1);
        QCOMPARE(look(rig.large), "accent");
        QCOMPARE(rig.large.counter_text(), "1/4");
        // Read from the newest signal back: the beat before the downbeat was announced as well,
        // although the disc shows just the final state.
        QCOMPARE(counter.takeLast().at(0).toString(), "1/4");
        QCOMPARE(counter.takeLast().at(0).toString(), "4/4");
    }

    void measure_change_keeps_the_beat_inside_data()
    {
        QTest::addColumn<int>("beat");
        QTest::addColumn<int>("beats");
        QTest::addColumn<QString>("counter");

        // Index 3 does not fit a measure of three beats, whose indexes are 0 to 2, so the counter
        // returns to 1.
        QTest::newRow("beat 4 of 4, now 3 beats") << 3 << 3 << "1/3";
        QTest::newRow("beat 2 of 4, now 3 beats") << 1 << 3 << "2/3";
        QTest::newRow("beat 3 of 4, now 7 beats") << 2 << 7 << "3/7";
        // A measure of zero beats is treated as one beat, which gives 1/1 and not a division by
        // zero.
        QTest::newRow("no beats counts one") << 2 << 0 << "1/1";
    }

    void measure_change_keeps_the_beat_inside()
    {
        QFETCH(int, beat);
        QFETCH(int, beats);
        QFETCH(QString, counter);
        Rig rig;
        // Goes straight to the display, without flasher or clock. The spy is created afterwards,
        // so it records nothing but the measure change.
        rig.large.show_tick({beat, beat == 0, false, 0.0});
        QSignalSpy changed(&rig.large, &BeatDisplay::counter_changed);

        rig.large.set_beats_per_measure(beats);
        QCOMPARE(rig.large.counter_text(), counter);
        QCOMPARE(changed.takeLast().at(0).toString(), counter);
    }

    void the_other_disc_takes_over_the_count()
    {
        Rig rig;
        rig.pending = {{2, false, false, 0.010}, {3, false, false, 0.510}};
        rig.flasher.start();
        rig.loop.run_until(0.020s);
        QCOMPARE(look(rig.large), "beat");

        // Switching in mid-flash clears the old disc at once and passes the count on, without
        // waiting for the next tick.
        rig.flasher.set_display(&rig.compact);
        QCOMPARE(look(rig.large), "idle");
        QCOMPARE(rig.compact.counter_text(), "3/4");

        rig.loop.run_until(0.520s);
        QCOMPARE(look(rig.compact), "beat");
        QCOMPARE(look(rig.large), "idle");
        QCOMPARE(rig.compact.counter_text(), "4/4");
        // The old disc keeps its last count, since later ticks go to the compact one alone.
        QCOMPARE(rig.large.counter_text(), "3/4");
    }
};

KORVANE_WIDGET_TEST_MAIN(TestBeatDisplay)
#include "tst_beat_display.moc"
