// Plays the metronome through PortAudio's default device and, from a recording of what the device
// played (raw mono 32-bit float samples on standard input of a recorder such as parec), measures
// how far the beat display's flashes lie from the clicks heard, and finds gaps in the sound.
//
// A flash is the moment the display's 8 ms poll gets a tick from due_beats(), as the timer window
// shows it. Both the flashes and the recording are put on the steady clock: each chunk of the
// recording is stamped when it arrives, and the earliest arrival relative to its sample count
// fixes the recording's start (later chunks only arrive later, never earlier).
//
// beat_sync_probe SECONDS BPM RECORDER [ARGS...]: prints one "key value" line per figure. With
// BEAT_SYNC_DUMP=FILE it appends one line per flash: seconds since the first flash, flash minus
// click and flash minus the tick's output time (both ms).

#include "audio/metronome_engine.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace korvane;

namespace {

constexpr double RECORDING_RATE = 44100.0;
// A click starts where the sound rises above this after a quiet of QUIET_SECONDS.
constexpr float ONSET_LEVEL = 0.02f;
constexpr double QUIET_SECONDS = 0.03;
// A new stream's reported latency is off until the sound server has settled it.
constexpr double SETTLE_SECONDS = 2.0;

double steady_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Recording {
    std::vector<float> samples;
    double start = INFINITY; // steady-clock time of sample 0

    void append(const QByteArray& bytes, double arrived)
    {
        const std::size_t count = std::size_t(bytes.size()) / sizeof(float);
        const std::size_t first = samples.size();
        samples.resize(first + count);
        std::memcpy(samples.data() + first, bytes.constData(), count * sizeof(float));
        start = std::min(start, arrived - double(samples.size()) / RECORDING_RATE);
    }

    std::vector<double> onsets() const
    {
        std::vector<double> found;
        std::int64_t last_loud = -1'000'000;
        const auto quiet = std::int64_t(QUIET_SECONDS * RECORDING_RATE);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (std::fabs(samples[i]) < ONSET_LEVEL)
                continue;
            if (std::int64_t(i) - last_loud > quiet)
                found.push_back(start + double(i) / RECORDING_RATE);
            last_loud = std::int64_t(i);
        }
        return found;
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[std::size_t(std::ceil(p * double(values.size()))) - 1];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: beat_sync_probe SECONDS BPM RECORDER [ARGS...]\n");
        return 2;
    }
    const double seconds = args[1].toDouble();
    const int bpm = args[2].toInt();

    Recording recording;
    QProcess recorder;
    QObject::connect(&recorder, &QProcess::readyReadStandardOutput,
                     [&] { recording.append(recorder.readAllStandardOutput(), steady_now()); });
    recorder.start(args[3], args.mid(4));
    if (!recorder.waitForStarted()) {
        std::fprintf(stderr, "the recorder did not start\n");
        return 2;
    }

    MetronomeEngine engine;
    engine.set_bpm(bpm);
    engine.set_volume(1.0);
    std::vector<double> flashes;
    std::vector<double> lateness; // flash after the tick's output time, on the stream clock
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(8);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (const BeatEvent& tick : engine.due_beats()) {
            flashes.push_back(steady_now());
            lateness.push_back(engine.stream_time() - tick.output_time);
        }
        engine.report_xruns();
    });

    // Let the recorder settle before the first click.
    QTimer::singleShot(500, [&] {
        if (const auto error = engine.start()) {
            std::fprintf(stderr, "the metronome did not start: %s\n", qPrintable(*error));
            app.exit(2);
            return;
        }
        poll.start();
        QTimer::singleShot(int(seconds * 1000), [&] {
            poll.stop();
            engine.stop();
            // The last clicks reach the recorder a little later.
            QTimer::singleShot(500, [&] { app.quit(); });
        });
    });
    const int status = app.exec();
    recorder.kill();
    recorder.waitForFinished();
    if (status != 0)
        return status;

    const std::vector<double> clicks = recording.onsets();
    std::vector<double> signed_offsets; // flash minus nearest click, ms
    for (const double flash : flashes) {
        const auto after = std::lower_bound(clicks.begin(), clicks.end(), flash);
        double best = INFINITY;
        if (after != clicks.end())
            best = flash - *after;
        if (after != clicks.begin() && std::fabs(flash - *(after - 1)) < std::fabs(best))
            best = flash - *(after - 1);
        signed_offsets.push_back(best * 1000.0);
    }
    if (const QString dump = qEnvironmentVariable("BEAT_SYNC_DUMP"); !dump.isEmpty()) {
        if (FILE* file = std::fopen(qPrintable(dump), "a")) {
            for (std::size_t i = 0; i < flashes.size(); ++i)
                std::fprintf(file, "%.4f %.2f %.2f\n", flashes[i] - flashes.front(),
                             signed_offsets[i], lateness[i] * 1000.0);
            std::fclose(file);
        }
    }
    std::vector<double> offsets;
    std::vector<double> settled; // after the stream's first SETTLE_SECONDS
    std::vector<double> spread;  // around the median: what no fixed correction removes
    const double median = percentile(signed_offsets, 0.5);
    for (std::size_t i = 0; i < signed_offsets.size(); ++i) {
        offsets.push_back(std::fabs(signed_offsets[i]));
        if (flashes[i] - flashes.front() >= SETTLE_SECONDS)
            settled.push_back(std::fabs(signed_offsets[i]));
        spread.push_back(std::fabs(signed_offsets[i] - median));
    }
    const double beat = 60.0 / bpm;
    int gaps = 0;
    double longest_silence = 0.0;
    for (std::size_t i = 1; i < clicks.size(); ++i) {
        const double silence = clicks[i] - clicks[i - 1];
        longest_silence = std::max(longest_silence, silence);
        gaps += silence > 1.5 * beat;
    }
    std::printf("clicks_expected %d\n", int(seconds / beat));
    std::printf("clicks_heard %zu\n", clicks.size());
    std::printf("flashes %zu\n", flashes.size());
    std::printf("flash_click_p95_ms %.2f\n", percentile(offsets, 0.95));
    std::printf("flash_click_max_ms %.2f\n", percentile(offsets, 1.0));
    std::printf("flash_click_p95_after_2s_ms %.2f\n", percentile(settled, 0.95));
    std::printf("flash_minus_click_median_ms %.2f\n", median);
    std::printf("flash_click_spread_p95_ms %.2f\n", percentile(spread, 0.95));
    std::printf("flash_after_output_time_p95_ms %.2f\n", percentile(lateness, 0.95) * 1000.0);
    std::printf("gaps %d\n", gaps);
    std::printf("longest_silence_ms %.1f\n", longest_silence * 1000.0);
    std::printf("xruns %d\n", engine.xrun_count());
    return 0;
}
