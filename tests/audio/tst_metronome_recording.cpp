#include "alsa_recording.h"
#include "audio/metronome_engine.h"
#include "metronome_reference.h"
#include "support/test_environment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

using namespace korvane;
using namespace korvane::test;

// Plays the engine through a real PortAudio stream into a recording (alsa_recording.h) and
// compares it with the rendered measure sample for sample. Streams run far faster than real time,
// so the checks never depend on how many blocks play before the test reacts.

namespace {

constexpr std::int64_t BLOCK = MetronomeEngine::FRAMES_PER_BUFFER;

std::int64_t first_sounding_frame(const float* samples, std::int64_t frames)
{
    for (std::int64_t f = 0; f < frames; ++f) {
        if (samples[2 * f] != 0.0f || samples[2 * f + 1] != 0.0f)
            return f;
    }
    return -1;
}

// How a recording lines up with what the engine should have played.
struct Comparison {
    std::int64_t start = -1;         // frame of the first downbeat
    std::int64_t matched_frames = 0; // from the first downbeat on
    bool switched = false;           // whether it matched further by switching to a second measure
    bool silent_after = false;       // whether everything after the matched frames is silence
};

// Frames at the start of `samples` that equal `render` played from `offset` on, looping.
std::int64_t matching_frames(const float* samples, std::int64_t frames, const MeasureRender& render,
                             std::int64_t offset, float volume)
{
    for (std::int64_t f = 0; f < frames; ++f) {
        const std::int64_t frame = (offset + f) % render.length;
        if (samples[2 * f] != render.doubled[2 * frame] * volume ||
            samples[2 * f + 1] != render.doubled[2 * frame + 1] * volume)
            return f;
    }
    return frames;
}

// Follows the recording from its first downbeat. Playback begins at offset 0 of `first`; when
// `second` is given (a tempo change: same ticks, other spacing), the engine may leave `first` at
// any of its ticks and go on from the same tick of `second`. The best-matching switch counts.
Comparison compare_recording(const std::vector<float>& recording, const MeasureRender& first,
                             const MeasureRender* second, float volume)
{
    const std::int64_t frames = std::int64_t(recording.size() / 2);
    Comparison result;

    // The stream starts with silence (the device's priming, then the engine's lead-in); the
    // measure's own first frames may be silent too.
    const auto expected_start = expected_block(first, 0, first.length, volume);
    const std::int64_t lead = first_sounding_frame(expected_start.data(), first.length);
    const std::int64_t sound = first_sounding_frame(recording.data(), frames);
    if (sound < lead)
        return result;
    result.start = sound - lead;
    const float* samples = recording.data() + 2 * result.start;
    const std::int64_t length = frames - result.start;

    const std::int64_t unswitched = matching_frames(samples, length, first, 0, volume);
    result.matched_frames = unswitched;
    for (std::int64_t measure = 0; second && measure * first.length <= unswitched; ++measure) {
        for (std::size_t k = 0; k < first.ticks.size(); ++k) {
            const std::int64_t at = measure * first.length + first.ticks[k].position;
            if (at > unswitched)
                break;
            const std::int64_t matched =
                at + matching_frames(samples + 2 * at, length - at, *second,
                                     second->ticks[k].position, volume);
            if (matched > result.matched_frames) {
                result.matched_frames = matched;
                result.switched = true;
            }
        }
    }
    result.silent_after = first_sounding_frame(samples + 2 * result.matched_frames,
                                               length - result.matched_frames) == -1;
    return result;
}

} // namespace

class TestMetronomeRecording : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void playsTheMeasureExactly();
    void followsATempoChangeWhileRunning();
    void restartAfterStopBeginsOnTheDownbeat();
    void startingTwiceKeepsOneStream();

private:
    // Waits until the recording holds `frames` frames after the priming silence and lead-in.
    bool wait_for_frames(std::int64_t frames) const
    {
        return recording_.wait_for_frames(frames + 8 * BLOCK + MetronomeEngine::LEAD_IN_FRAMES);
    }

    static void configure(MetronomeEngine& engine, int bpm, const QString& subdivision,
                          double volume)
    {
        engine.set_bpm(bpm);
        engine.set_subdivision(subdivision);
        engine.set_volume(volume);
    }

    // Made with the test object, before anything initialises PortAudio.
    AlsaRecording recording_;
};

void TestMetronomeRecording::initTestCase()
{
    QVERIFY(recording_.is_valid());
    QVERIFY(MetronomeEngine::audio_available());
}

void TestMetronomeRecording::cleanup()
{
    recording_.clear();
}

void TestMetronomeRecording::playsTheMeasureExactly()
{
    MetronomeEngine engine;
    configure(engine, 208, QStringLiteral("sixteenth"), 0.7);
    engine.start();
    QVERIFY(engine.is_running());
    const MeasureRender& render = *engine.render();
    QVERIFY(wait_for_frames(4 * render.length));
    engine.stop();

    const Comparison result = compare_recording(recording_.samples(), render, nullptr, 0.7f);
    QVERIFY2(result.start >= MetronomeEngine::LEAD_IN_FRAMES,
             qPrintable(QString::number(result.start)));
    QVERIFY2(result.matched_frames >= 4 * render.length,
             qPrintable(QString::number(result.matched_frames)));
    QVERIFY(result.silent_after);
}

void TestMetronomeRecording::followsATempoChangeWhileRunning()
{
    MetronomeEngine engine;
    configure(engine, 90, QStringLiteral("triplet"), 1.0);
    engine.start();
    const auto before = std::make_unique<MeasureRender>(*engine.render());
    QVERIFY(wait_for_frames(2 * before->length + before->length / 3));

    // A shorter measure, entered at the tick after the change.
    engine.set_bpm(200);
    const MeasureRender& after = *engine.render();
    const std::int64_t recorded = recording_.frames();
    QVERIFY(wait_for_frames(recorded + 4 * after.length));
    engine.stop();

    const Comparison result = compare_recording(recording_.samples(), *before, &after, 1.0f);
    QVERIFY2(result.matched_frames >= recorded - result.start + 4 * after.length,
             qPrintable(QString::number(result.matched_frames)));
    QVERIFY(result.switched);
    QVERIFY(result.silent_after);
}

void TestMetronomeRecording::restartAfterStopBeginsOnTheDownbeat()
{
    MetronomeEngine engine;
    configure(engine, 160, QStringLiteral("eighth"), 0.5);
    engine.start();
    const std::int64_t length = engine.render()->length;
    QVERIFY(wait_for_frames(length + length / 2));
    engine.stop();
    QVERIFY(!engine.is_running());
    QCOMPARE(recording_.open_streams(), 0);
    QVERIFY(QFile::remove(recording_.path()));

    engine.start();
    QVERIFY(wait_for_frames(3 * length));
    engine.stop();

    const Comparison result =
        compare_recording(recording_.samples(), *engine.render(), nullptr, 0.5f);
    QVERIFY2(result.matched_frames >= 3 * length,
             qPrintable(QString::number(result.matched_frames)));
    QVERIFY(result.silent_after);
}

void TestMetronomeRecording::startingTwiceKeepsOneStream()
{
    MetronomeEngine engine;
    configure(engine, 208, QStringLiteral("quarter"), 0.9);
    engine.start();
    QVERIFY(wait_for_frames(MetronomeEngine::FRAMES_PER_BUFFER * 4));
    engine.start();
    QVERIFY(engine.is_running());
    QCOMPARE(recording_.open_streams(), 1);

    const MeasureRender& render = *engine.render();
    QVERIFY(wait_for_frames(3 * render.length));
    engine.stop();
    QCOMPARE(recording_.open_streams(), 0);

    // The second stream rewrote the file from its own downbeat.
    const Comparison result = compare_recording(recording_.samples(), render, nullptr, 0.9f);
    QVERIFY2(result.matched_frames >= 3 * render.length,
             qPrintable(QString::number(result.matched_frames)));
    QVERIFY(result.silent_after);
}

KORVANE_TEST_MAIN(TestMetronomeRecording)
#include "tst_metronome_recording.moc"
