/*
 * Tests MetronomeEngine from click synthesis to due beats without a sound card: the output is an
 * in-memory device, and the tests call process_block themselves as the audio callback would.
 * render_measure turns tempo, ticks per beat and beats into one measure of interleaved stereo plus
 * its tick list; the engine plays that measure round and round and queues a beat event for each
 * tick. Most tests start the engine, read its render, play blocks, and compare samples and drained
 * events with references computed from that render. A change of tempo, beats or subdivision
 * replaces the render, so a test must fetch it again afterwards.
 */
#include "audio/metronome_engine.h"
#include "fake_audio_output.h"
#include "metronome_reference.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr unsigned long BLOCK = MetronomeEngine::FRAMES_PER_BUFFER;

// An engine on an in-memory device; the test plays the blocks itself.
struct Harness {
    // Opens no stream: tests call start() themselves, some after changing the device state. The
    // volume is left at the engine's default, which the expected blocks below take to be 0.8.
    explicit Harness(int bpm = 60, const QString& subdivision = QStringLiteral("quarter"),
                     int beats = 4)
        : engine(44100, beats, std::make_unique<FakeAudioOutput>(device))
    {
        engine.set_bpm(bpm);
        engine.set_subdivision(subdivision);
    }

    std::vector<float> play(unsigned long frames = BLOCK, unsigned long status = 0)
    {
        // Filled with 7.0, a value outside the output range of -1 to 1, so that a sample the
        // callback leaves unwritten shows up in the comparisons, also where silence is expected.
        std::vector<float> block(2 * frames, 7.0f);
        engine.process_block(block.data(), frames, status);
        return block;
    }

    // Starts and plays the silent lead-in, so the next block begins on the downbeat.
    void start_past_lead_in()
    {
        engine.start();
        play(MetronomeEngine::LEAD_IN_FRAMES);
    }

    // Plays `frames` frames in blocks of BLOCK frames (the last one shorter) and returns them.
    std::vector<float> play_through(std::int64_t frames)
    {
        std::vector<float> out;
        // A call for 1100 frames with 512-frame blocks plays 512, 512 and 76. The short last block
        // lets a test stop at an exact frame.
        for (std::int64_t done = 0; done < frames; done += std::int64_t(BLOCK)) {
            const auto block = play(unsigned(std::min<std::int64_t>(BLOCK, frames - done)));
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }

    // Must stay above engine: the engine's output is built on this state, and members are
    // constructed in order and destroyed in reverse, so the state exists for the engine's whole
    // life.
    FakeAudioOutput::State device;
    MetronomeEngine engine;
};

// Writes each tick as position, colon, beat and a mark: "27562:0s" is a subdivision of beat 0 at
// frame 27562. D for a downbeat takes precedence over s; a plain beat has no mark.
QString describe(const std::vector<Tick>& ticks)
{
    QStringList words;
    for (const Tick& t : ticks) {
        words << QStringLiteral("%1:%2%3")
                     .arg(t.position)
                     .arg(t.beat_index)
                     .arg(QLatin1String(t.is_downbeat      ? "D"
                                        : t.is_subdivision ? "s"
                                                           : ""));
    }
    return words.join(u' ');
}

std::vector<float> constant_click(std::int64_t frames, float value)
{
    return std::vector<float>(std::size_t(2 * frames), value);
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Column names and types must match between addColumn
// and QFETCH.
class TestMetronomeEngine : public QObject {
    Q_OBJECT

private slots:
    void clickShapes_data();
    void clickShapes();
    void renderMeasure_data();
    void renderMeasure();
    void renderClipsAndCutsTails_data();
    void renderClipsAndCutsTails();

    void setterClamps_data();
    void setterClamps();
    void unknownSubdivisionIsIgnored();

    void blocksFollowTheMeasure();
    void volumeAppliesFromNextBlockWithoutRerender();
    void silenceWhenNotRunning();
    void streamStartsWithLeadInAndTimedTicks_data();
    void streamStartsWithLeadInAndTimedTicks();
    void dueBeatsFollowTheStreamClock();
    void changeTakesEffectOnTheNextTick_data();
    void changeTakesEffectOnTheNextTick();
    void queueOverflowKeepsNewest();
    void rerendersRacingTheCallbackKeepItsMeasureAlive();

    void startTwiceRestartsOnDownbeat();
    void startFailureLeavesEngineStopped();
    void unavailableAudioDoesNothing();
    void xrunsAreCountedAndReportedOnGuiThread();
};

void TestMetronomeEngine::clickShapes_data()
{
    QTest::addColumn<ClickType>("type");
    QTest::addColumn<qint64>("frames");
    // Lengths are cut to whole frames: 16 ms at 44100 Hz is 705.6 frames and gives 705, 8 ms is
    // 352.8 and gives 352.
    QTest::newRow("downbeat 16 ms") << ClickType::Downbeat << qint64(705);
    QTest::newRow("beat 13 ms") << ClickType::Beat << qint64(573);
    QTest::newRow("subdivision 8 ms") << ClickType::Subdivision << qint64(352);
}

void TestMetronomeEngine::clickShapes()
{
    QFETCH(ClickType, type);
    QFETCH(qint64, frames);
    const ClickSounds clicks(44100);
    const std::vector<float>& click = clicks.samples(type);
    QCOMPARE(clicks.frames(type), frames);

    float peak = 0.0f;
    for (qint64 i = 0; i < frames; ++i) {
        // Samples are interleaved, so frame i is at 2 * i and 2 * i + 1, and both channels must
        // carry the same click.
        QCOMPARE(click[2 * i + 1], click[2 * i]);
        peak = std::max(peak, std::abs(click[2 * i]));
    }
    QCOMPARE(click[0], 0.0f);
    QVERIFY(peak > 0.5f && peak < 1.0f);
    // The envelope has fallen to about 1 % by the last frame.
    QVERIFY(std::abs(click[2 * (frames - 1)]) < 0.011f);
}

void TestMetronomeEngine::renderMeasure_data()
{
    QTest::addColumn<int>("bpm");
    QTest::addColumn<int>("ticks_per_beat");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("ticks");

    // A beat lasts 44100 * 60 / bpm frames, here 44100, and four of them make the measure. At 100
    // bpm a beat is 26460 frames and a triplet tick 8820.
    QTest::newRow("60 bpm quarter") << 60 << 1 << qint64(176400) << "0:0D 44100:1 88200:2 132300:3";
    QTest::newRow("100 bpm triplet")
        << 100 << 3 << qint64(105840)
        << "0:0D 8820:0s 17640:0s 26460:1 35280:1s 44100:1s 52920:2 61740:2s 70560:2s 79380:3 "
           "88200:3s 97020:3s";
    // 27562.5 frames per tick: the halves go to the even neighbour.
    QTest::newRow("48 bpm eighth")
        << 48 << 2 << qint64(220500)
        << "0:0D 27562:0s 55125:1 82688:1s 110250:2 137812:2s 165375:3 192938:3s";
}

void TestMetronomeEngine::renderMeasure()
{
    QFETCH(int, bpm);
    QFETCH(int, ticks_per_beat);
    QFETCH(qint64, length);
    QFETCH(QString, ticks);

    const ClickSounds clicks(44100);
    const MeasureRender render = render_measure({44100, bpm, ticks_per_beat, 4}, clicks);
    QCOMPARE(render.length, length);
    QCOMPARE(describe(render.ticks), ticks);

    // Every click at its tick, scaled by its multiplier, silence elsewhere; then a second copy.
    std::vector<float> measure(std::size_t(2 * length), 0.0f);
    // The sum needs no clipping: ticks are at least 8820 frames apart and the longest click is 705
    // frames, so clicks do not overlap in these rows.
    for (const Tick& tick : render.ticks) {
        const ClickType type = tick.is_downbeat      ? ClickType::Downbeat
                               : tick.is_subdivision ? ClickType::Subdivision
                                                     : ClickType::Beat;
        const std::vector<float>& click = clicks.samples(type);
        for (std::size_t i = 0; i < click.size(); ++i)
            measure[2 * tick.position + i] += click[i] * ClickSounds::volume_multiplier(type);
    }
    QCOMPARE(render.doubled.size(), 2 * measure.size());
    QCOMPARE(first_mismatch(render.doubled.data(), measure.data(), qsizetype(measure.size())), -1);
    // frame(length) is the start of the second copy. With two copies in a row, a read that starts
    // near the end of the measure can run on into the next downbeat without wrapping.
    QCOMPARE(first_mismatch(render.frame(length), measure.data(), qsizetype(measure.size())), -1);
}

void TestMetronomeEngine::renderClipsAndCutsTails_data()
{
    QTest::addColumn<float>("sign");
    QTest::newRow("positive") << 1.0f;
    QTest::newRow("negative") << -1.0f;
}

void TestMetronomeEngine::renderClipsAndCutsTails()
{
    QFETCH(float, sign);
    // Clicks of 20000 frames at 0.9 against ticks every 11025 frames: neighbours overlap.
    const auto click = constant_click(20000, sign * 0.9f);
    const ClickSounds clicks = ClickSounds::from_samples({click, click, click});
    // One beat of four ticks, so the measure is 44100 frames. The click at tick 33075 would reach
    // frame 53075; were that tail wrapped to the start, frame 5000 would hold 0.9 + 0.45 and clip
    // to 1.0 instead of staying at 0.9.
    const MeasureRender render = render_measure({44100, 60, 4, 1}, clicks);
    QCOMPARE(render.length, std::int64_t(44100));
    QCOMPARE(describe(render.ticks), QStringLiteral("0:0D 11025:0s 22050:0s 33075:0s"));

    const auto sample = [&](std::int64_t frame) {
        return render.doubled[2 * frame];
    };
    QCOMPARE(sample(5000), sign * 0.9f);   // downbeat alone: the last tick's tail is not wrapped
    QCOMPARE(sample(15000), sign * 1.0f);  // 0.9 + 0.45, clipped
    // Subdivisions are mixed at half level: the ticks at 11025 and 22050 each add 0.45 here, while
    // the downbeat's click ended at frame 20000.
    QCOMPARE(sample(25000), sign * 0.9f);  // two subdivisions
    QCOMPARE(sample(44099), sign * 0.45f); // the last tick's tail, cut at the measure's end
    QCOMPARE(sample(44100 + 5000), sign * 0.9f);
}

void TestMetronomeEngine::setterClamps_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");

    // Out-of-range values are brought to the nearest limit, not refused: tempo 20 to 300, volume 0
    // to 1, at least one beat.
    QTest::newRow("bpm below range") << "bpm" << 10.0 << 20.0;
    QTest::newRow("bpm above range") << "bpm" << 500.0 << 300.0;
    QTest::newRow("bpm truncated") << "bpm" << 120.9 << 120.0;
    QTest::newRow("bpm at lowest") << "bpm" << 20.0 << 20.0;
    QTest::newRow("volume above one") << "volume" << 1.5 << 1.0;
    QTest::newRow("volume negative") << "volume" << -1.0 << 0.0;
    QTest::newRow("volume inside") << "volume" << 0.25 << 0.25;
    QTest::newRow("beats zero") << "beats" << 0.0 << 1.0;
    QTest::newRow("beats negative") << "beats" << -3.0 << 1.0;
    QTest::newRow("beats seven") << "beats" << 7.0 << 7.0;
}

void TestMetronomeEngine::setterClamps()
{
    QFETCH(QString, setter);
    QFETCH(double, value);
    QFETCH(double, stored);

    Harness h;
    if (setter == u"bpm") {
        h.engine.set_bpm(value);
        QCOMPARE(h.engine.bpm(), int(stored));
    } else if (setter == u"volume") {
        h.engine.set_volume(value);
        QCOMPARE(h.engine.volume(), float(stored));
    } else {
        h.engine.set_beats_per_measure(int(value));
        QCOMPARE(h.engine.beats_per_measure(), int(stored));
    }
}

void TestMetronomeEngine::unknownSubdivisionIsIgnored()
{
    Harness h(60, QStringLiteral("triplet"));
    h.engine.start();
    // The same pointer afterwards means that no new measure was rendered. start() comes first
    // because there is no render before it.
    const MeasureRender* before = h.engine.render();

    h.engine.set_subdivision(QStringLiteral("half"));
    h.engine.set_subdivision(QStringLiteral("Eighth Notes"));
    QCOMPARE(h.engine.subdivision(), QStringLiteral("triplet"));
    QCOMPARE(h.engine.render(), before);

    h.engine.set_subdivision(QStringLiteral("sixteenth"));
    QVERIFY(h.engine.render() != before);
    QCOMPARE(h.engine.render()->ticks.size(), std::size_t(16));
}

void TestMetronomeEngine::blocksFollowTheMeasure()
{
    // 220500 frames per measure: 431 blocks cover it, the last one wrapping to the downbeat.
    Harness h(48, QStringLiteral("eighth"));
    h.start_past_lead_in();
    const MeasureRender& render = *h.engine.render();
    bool wrapped = false;

    for (int block = 0; block < 900; ++block) {
        // Read before play(), which moves it on. With 512-frame blocks, the 431st starts at 220160
        // and ends 172 frames into the next measure: (220160 + 512) % 220500 = 172.
        const std::int64_t position = h.engine.buffer_position();
        const auto output = h.play();
        QCOMPARE(first_mismatch(output, expected_block(render, position, BLOCK, 0.8f)), -1);
        QCOMPARE(describe(drain(h.engine.beat_queue())),
                 describe(expected_events(render, position, BLOCK)));
        QCOMPARE(h.engine.buffer_position(), (position + std::int64_t(BLOCK)) % render.length);
        wrapped = wrapped || position + std::int64_t(BLOCK) > render.length;
    }
    QVERIFY(wrapped);
}

void TestMetronomeEngine::volumeAppliesFromNextBlockWithoutRerender()
{
    Harness h;
    h.start_past_lead_in();
    const MeasureRender* render = h.engine.render();
    h.play();

    h.engine.set_volume(0.3);
    // The render is untouched, so the volume is applied while a block is filled and is not part of
    // the measure's samples.
    QCOMPARE(h.engine.render(), render);
    const std::int64_t position = h.engine.buffer_position();
    const auto output = h.play();
    QCOMPARE(first_mismatch(output, expected_block(*render, position, BLOCK, 0.3f)), -1);

    h.engine.set_volume(0.0);
    const auto silent = h.play();
    QVERIFY(std::all_of(silent.begin(), silent.end(), [](float s) { return s == 0.0f; }));
}

void TestMetronomeEngine::silenceWhenNotRunning()
{
    const auto is_silent = [](const std::vector<float>& block) {
        return std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; });
    };
    Harness h;
    QVERIFY(is_silent(h.play()));
    QCOMPARE(h.engine.buffer_position(), std::int64_t(0));

    h.engine.start();
    h.play();
    h.play();
    h.engine.stop();
    // Takes out any ticks from the running blocks, so that the empty queue checked at the end
    // speaks for the stopped block alone.
    drain(h.engine.beat_queue());
    const std::int64_t position = h.engine.buffer_position();
    QVERIFY(is_silent(h.play()));
    QCOMPARE(h.engine.buffer_position(), position);
    QVERIFY(h.engine.beat_queue().empty());
}

void TestMetronomeEngine::streamStartsWithLeadInAndTimedTicks_data()
{
    QTest::addColumn<int>("block");
    QTest::newRow("lead-in ends on a block boundary") << 512;
    QTest::newRow("lead-in ends inside a block") << 1000;
    QTest::newRow("lead-in and downbeat in one block") << 8192;
}

void TestMetronomeEngine::streamStartsWithLeadInAndTimedTicks()
{
    QFETCH(int, block);
    constexpr double STREAM_START = 250.0;
    constexpr std::int64_t LEAD_IN = MetronomeEngine::LEAD_IN_FRAMES;
    Harness h(240, QStringLiteral("eighth"));
    h.engine.start();
    const MeasureRender& render = *h.engine.render();

    // Blocks back to back on the stream's clock, as a device plays them.
    const std::int64_t total = LEAD_IN + 2 * render.length;
    std::vector<float> output;
    for (std::int64_t done = 0; done < total; done += block) {
        const auto frames = unsigned(std::min<std::int64_t>(block, total - done));
        std::vector<float> samples(std::size_t(2 * frames));
        // Each block is stamped with the time its first frame is heard, and done / 44100 keeps the
        // stamps continuous whatever the block size.
        h.engine.process_block(samples.data(), frames, 0, STREAM_START + double(done) / 44100);
        output.insert(output.end(), samples.begin(), samples.end());
    }

    std::vector<float> expected(std::size_t(2 * LEAD_IN), 0.0f);
    const auto measures = expected_block(render, 0, 2 * render.length, 0.8f);
    expected.insert(expected.end(), measures.begin(), measures.end());
    QCOMPARE(first_mismatch(output, expected), -1);

    // Each tick is due when its first frame is heard.
    const std::vector<BeatEvent> events = drain(h.engine.beat_queue());
    // Two measures of eight ticks give 16 events, few enough for the queue to hold until the end.
    QCOMPARE(events.size(), 2 * render.ticks.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Event i belongs to measure i / 8 and tick i % 8. Event 9 is tick 1 of the second
        // measure, at LEAD_IN + 44100 + 5512.
        const std::int64_t frame = LEAD_IN + std::int64_t(i / render.ticks.size()) * render.length +
                                   render.ticks[i % render.ticks.size()].position;
        QVERIFY2(std::abs(events[i].output_time - (STREAM_START + double(frame) / 44100)) < 1e-9,
                 qPrintable(QString::number(i)));
    }
    QCOMPARE(events.front().output_time, STREAM_START + double(LEAD_IN) / 44100);
    QVERIFY(events.front().is_downbeat);
}

void TestMetronomeEngine::dueBeatsFollowTheStreamClock()
{
    Harness h;
    h.engine.start();
    QVERIFY(h.engine.due_beats().empty()); // nothing played yet
    // One block holds the lead-in and the downbeat; at 60 bpm the next tick is 44100 frames later,
    // so just one event is pending.
    h.engine.process_block(std::vector<float>(2 * 8192).data(), 8192, 0, 40.0);
    const double downbeat = 40.0 + double(MetronomeEngine::LEAD_IN_FRAMES) / 44100;

    h.device.now = downbeat - 0.001;
    QVERIFY(h.engine.due_beats().empty());
    h.device.now = downbeat;
    QCOMPARE(describe(h.engine.due_beats()), QStringList{QStringLiteral("0D")});
    QVERIFY(h.engine.due_beats().empty());

    // A restart drops what the previous stream had reported but not yet shown.
    h.engine.process_block(std::vector<float>(2 * 44100).data(), 44100, 0, downbeat);
    // The block just played crossed beat 1 at frame 44100, so one event was pending; at 1000.0 it
    // would be long due.
    h.engine.start();
    h.device.now = 1000.0;
    QVERIFY(h.engine.due_beats().empty());
}

void TestMetronomeEngine::changeTakesEffectOnTheNextTick_data()
{
    QTest::addColumn<int>("bpm");
    QTest::addColumn<QString>("subdivision");
    QTest::addColumn<int>("beats");
    QTest::addColumn<qint64>("played"); // frames into the measure when the change is made
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    // In the first row the change comes 44400 frames into a 60 bpm measure, where the next tick is
    // beat 2 at 88200. At 120 bpm a beat is 22050 frames, so beat 2 of the new measure is at 44100
    // and playing goes on there.
    QTest::addColumn<qint64>("switch_at");   // frame of the old measure where it stops
    QTest::addColumn<qint64>("continue_at"); // frame of the new measure where it goes on
    QTest::addColumn<QString>("next_ticks"); // one new measure's ticks from there on

    // Every change lands inside a click (300 frames after a tick).
    QTest::newRow("faster") << 60 << "quarter" << 4 << qint64(44100 + 300) << "bpm"
                            << "120" << qint64(88200) << qint64(44100) << "2 3 0D 1";
    QTest::newRow("slower") << 120 << "quarter" << 4 << qint64(22050 + 300) << "bpm"
                            << "60" << qint64(44100) << qint64(88200) << "2 3 0D 1";
    QTest::newRow("faster on the last beat, onto the downbeat")
        << 60 << "quarter" << 4 << qint64(132300 + 300) << "bpm"
        << "200" << qint64(176400) << qint64(0) << "0D 1 2 3";
    // The next tick is beat 3 at 132300, but a measure of three beats ends at exactly that frame,
    // so the new measure starts from 0.
    QTest::newRow("fewer beats, past the new measure's end")
        << 60 << "quarter" << 4 << qint64(88200 + 300) << "beats"
        << "3" << qint64(132300) << qint64(0) << "0D 1 2";
    QTest::newRow("fewer beats, inside the new measure")
        << 60 << "quarter" << 4 << qint64(44100 + 300) << "beats"
        << "3" << qint64(88200) << qint64(88200) << "2 0D 1";
    QTest::newRow("more beats") << 60 << "quarter" << 4 << qint64(88200 + 300) << "beats"
                                << "6" << qint64(132300) << qint64(132300) << "3 4 5 0D 1 2";
    QTest::newRow("finer subdivision")
        << 60 << "quarter" << 4 << qint64(44100 + 300) << "subdivision"
        << "eighth" << qint64(88200) << qint64(88200) << "2 2s 3 3s 0D 0s 1 1s";
    QTest::newRow("coarser subdivision, on the beat")
        << 60 << "sixteenth" << 4 << qint64(33075 + 300) << "subdivision"
        << "quarter" << qint64(44100) << qint64(44100) << "1 2 3 0D";
    // A third of a beat has no eighth: playing goes on a third into the new beat, silent until
    // its next tick.
    QTest::newRow("subdivision grids that do not align")
        << 60 << "triplet" << 4 << qint64(300) << "subdivision"
        << "eighth" << qint64(14700) << qint64(14700) << "0s 1 1s 2 2s 3 3s 0D";
}

void TestMetronomeEngine::changeTakesEffectOnTheNextTick()
{
    QFETCH(int, bpm);
    QFETCH(QString, subdivision);
    QFETCH(int, beats);
    QFETCH(qint64, played);
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(qint64, switch_at);
    QFETCH(qint64, continue_at);
    QFETCH(QString, next_ticks);

    Harness h(bpm, subdivision, beats);
    h.start_past_lead_in();
    // A copy, because the setter below replaces the engine's render and the old one need not
    // survive it.
    const auto old_measure = std::make_unique<MeasureRender>(*h.engine.render());
    h.play_through(played);
    // Removes the ticks played before the change, so that next_ticks lists just those from the
    // switch on.
    drain(h.engine.beat_queue());

    if (setting == u"bpm")
        h.engine.set_bpm(value.toInt());
    else if (setting == u"beats")
        h.engine.set_beats_per_measure(value.toInt());
    else
        h.engine.set_subdivision(value);
    const MeasureRender& new_measure = *h.engine.render();

    // The old measure plays on, its click whole, up to the tick; then the new one from the
    // matching place, for a whole measure.
    const std::int64_t old_frames = switch_at - played;
    // In the first row 88200 - 44400 = 43800 old frames are followed by a whole new measure of
    // 88200. Playing exactly one measure from continue_at brings each new tick once, also past the
    // wrap to the downbeat.
    const auto output = h.play_through(old_frames + new_measure.length);
    auto expected = expected_block(*old_measure, played, old_frames, 0.8f);
    const auto after = expected_block(new_measure, continue_at, new_measure.length, 0.8f);
    expected.insert(expected.end(), after.begin(), after.end());
    QCOMPARE(first_mismatch(output, expected), -1);
    QCOMPARE(describe(drain(h.engine.beat_queue())).join(u' '), next_ticks);
}

void TestMetronomeEngine::queueOverflowKeepsNewest()
{
    // 300 bpm sixteenths: a tick every 2205 frames, so 700 blocks produce more than twice the
    // queue's capacity.
    Harness h(300, QStringLiteral("sixteenth"));
    h.start_past_lead_in();
    const MeasureRender& render = *h.engine.render();
    std::vector<BeatEvent> produced;
    for (int block = 0; block < 700; ++block) {
        // Worked out before play(), which advances the position these events are derived from. The
        // queue is not drained in the loop, so the older events are pushed out.
        const auto events = expected_events(render, h.engine.buffer_position(), BLOCK);
        produced.insert(produced.end(), events.begin(), events.end());
        h.play();
    }
    QVERIFY(produced.size() > 2 * BeatQueue::CAPACITY);

    const std::vector<BeatEvent> newest(produced.end() - std::ptrdiff_t(BeatQueue::CAPACITY),
                                        produced.end());
    QCOMPARE(describe(drain(h.engine.beat_queue())), describe(newest));
}

void TestMetronomeEngine::rerendersRacingTheCallbackKeepItsMeasureAlive()
{
    // An audio thread plays blocks without pause while the GUI thread swaps measures of very
    // different lengths; a measure freed under the callback shows as a sanitizer error or a
    // block that belongs to no measure.
    Harness h(60, QStringLiteral("sixteenth"));
    h.engine.start();
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> bounded{true};
    std::thread audio([&] {
        std::vector<float> block(2 * BLOCK);
        while (!done.load()) {
            h.engine.process_block(block.data(), BLOCK, 0);
            // Rendered samples are clipped to -1..1 and the volume is at most 1, so a block read
            // from a live measure stays in this range.
            const bool in_range = std::all_of(block.begin(), block.end(),
                                              [](float s) { return s >= -1.0f && s <= 1.0f; });
            if (!in_range)
                bounded.store(false);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Odd passes use 300 bpm and even ones 150 to 248, with one to three beats, so consecutive
        // passes differ in both tempo and beat count.
        h.engine.set_bpm(i % 2 ? 300 : 150 + i % 100);
        h.engine.set_beats_per_measure(1 + i % 3);
    }
    // Keeps the audio thread going until it has played over 1000 blocks, as the 200 changes may be
    // over before it has run much. done must be set before join(), since the thread leaves its
    // loop on nothing else.
    QTRY_VERIFY(blocks.load() > 1000);
    done.store(true);
    audio.join();
    QVERIFY(bounded.load());
}

void TestMetronomeEngine::startTwiceRestartsOnDownbeat()
{
    Harness h;
    h.engine.start();
    for (int i = 0; i < 100; ++i)
        h.play();
    QVERIFY(!h.engine.beat_queue().empty());

    h.engine.start();
    QVERIFY(h.engine.is_running());
    QCOMPARE(h.device.open_streams(), 1);
    QCOMPARE(h.device.opened, 2);
    QVERIFY(h.engine.beat_queue().empty());
    QCOMPARE(h.engine.buffer_position(), std::int64_t(0));

    const auto lead_in = h.play(MetronomeEngine::LEAD_IN_FRAMES);
    QVERIFY(std::all_of(lead_in.begin(), lead_in.end(), [](float s) { return s == 0.0f; }));
    // The position is still 0 after the lead-in, so this block begins on the downbeat. It ends
    // well before beat 1 at frame 44100, which leaves 0D as the only event.
    QCOMPARE(first_mismatch(h.play(), expected_block(*h.engine.render(), 0, BLOCK, 0.8f)), -1);
    QCOMPARE(describe(drain(h.engine.beat_queue())), QStringList{QStringLiteral("0D")});

    h.engine.stop();
    QVERIFY(!h.engine.is_running());
    QCOMPARE(h.device.open_streams(), 0);
}

void TestMetronomeEngine::startFailureLeavesEngineStopped()
{
    test::LogCapture log;
    Harness h;
    // Makes the open inside start() fail. The failure is logged and must not stick: a later
    // start() works once the device does.
    h.device.fail_to_open = true;
    h.engine.start();

    QVERIFY(!h.engine.is_running());
    QCOMPARE(h.device.open_streams(), 0);
    QCOMPARE(log.take(), QStringList{QStringLiteral(
                             "ui.metronome_engine WARNING Could not start the audio output: "
                             "Device unavailable")});
    const auto block = h.play();
    QVERIFY(std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; }));
    QVERIFY(h.engine.beat_queue().empty());

    h.device.fail_to_open = false;
    h.engine.start();
    QVERIFY(h.engine.is_running());
    QCOMPARE(h.device.open_streams(), 1);
}

void TestMetronomeEngine::unavailableAudioDoesNothing()
{
    Harness h;
    h.device.available = false;
    h.engine.start();
    QVERIFY(!h.engine.is_running());
    QCOMPARE(h.device.opened, 0);
    // No measure exists although the harness has set tempo and subdivision: setters before start()
    // render nothing, and start() gives up before rendering.
    QCOMPARE(h.engine.render(), nullptr);
    h.play();
    QVERIFY(h.engine.beat_queue().empty());
}

void TestMetronomeEngine::xrunsAreCountedAndReportedOnGuiThread()
{
    test::LogCapture log;
    Harness h;
    h.engine.start();
    h.play(BLOCK, OUTPUT_UNDERFLOW);
    h.play();
    QCOMPARE(h.engine.xrun_count(), 1);
    // The callback only counts the xrun; the message is written when report_xruns() is called.
    QVERIFY(log.take().isEmpty());

    h.engine.report_xruns();
    QCOMPARE(log.take(),
             QStringList{QStringLiteral("ui.metronome_engine WARNING xrun #1: output underflow")});

    h.play(BLOCK, OUTPUT_OVERFLOW);
    h.play(BLOCK, OUTPUT_OVERFLOW | PRIMING_OUTPUT);
    QCOMPARE(h.engine.xrun_count(), 3);
    // Two xruns are pending here. Each gets its own number but the same text, although #2 came
    // with overflow alone: the flags are not kept per xrun. The second call adds nothing, since
    // reported xruns are not repeated.
    h.engine.report_xruns();
    h.engine.report_xruns();
    QCOMPARE(log.take(), (QStringList{
                             QStringLiteral("ui.metronome_engine WARNING xrun #2: output "
                                            "overflow, priming output"),
                             QStringLiteral("ui.metronome_engine WARNING xrun #3: output "
                                            "overflow, priming output"),
                         }));
}

KORVANE_TEST_MAIN(TestMetronomeEngine)
#include "tst_metronome_engine.moc"
