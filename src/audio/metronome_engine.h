#pragma once

#include "audio/audio_output.h"
#include "audio/beat_queue.h"
#include "audio/beat_scheduler.h"
#include "audio/measure_render.h"
#include "audio/published_render.h"
#include "audio/thread_role.h"
#include "core/practice/practice_settings.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace korvane {

// A sample-accurate click track. One measure is rendered ahead on the GUI thread whenever tempo,
// subdivision or measure length change; the audio thread only copies blocks out of it, scaled by
// the volume, and reports the ticks each block contains, with the time they will be heard,
// through beat_queue(). A new measure takes over at the next tick of the one playing, on the
// matching tick, so no click is cut and the beat numbers run on.
//
// Every member function except process_block() belongs to the GUI thread, the one that created
// the engine; process_block() runs on one audio thread at a time. Debug builds assert both.
class MetronomeEngine {
public:
    static constexpr unsigned long FRAMES_PER_BUFFER = 512;
    // Silence before the first downbeat of a stream: sound servers drop up to about 3,600 frames
    // while a new stream settles.
    static constexpr std::int64_t LEAD_IN_FRAMES = 4096;
    // `output` defaults to PortAudio's default device. Opens nothing yet.
    explicit MetronomeEngine(int sample_rate = 44100, int beats_per_measure = 4,
                             std::unique_ptr<AudioOutput> output = {});
    ~MetronomeEngine();
    MetronomeEngine(const MetronomeEngine&) = delete;
    MetronomeEngine& operator=(const MetronomeEngine&) = delete;

    // Truncates to a whole number and clamps to ENGINE_BPM_MIN..ENGINE_BPM_MAX.
    void set_bpm(double bpm);
    // Accepts the keys of SUBDIVISIONS; ignores anything else.
    void set_subdivision(const QString& key);
    // Clamps to 0..1; heard from the next block.
    void set_volume(double volume);
    // Raises values below 1 to 1.
    void set_beats_per_measure(int beats);

    // Starts, or restarts, with the lead-in and then the downbeat, with no ticks pending. When
    // the audio library is
    // unavailable or the stream cannot be opened it stays stopped (the latter also logs a
    // warning) and returns why.
    std::optional<QString> start();
    // Silences and closes the stream; blocks already queued play out.
    void stop();
    bool is_running() const;

    // Whether the audio library could be initialised in this process.
    static bool audio_available();

    // Ticks as the callback produced them, ahead of their sound; the GUI thread pops them.
    BeatQueue& beat_queue() { return beat_queue_; }
    // Now, on the clock of the ticks' output times.
    double stream_time() const { return output_->stream_time(); }
    // The ticks heard by now, for a display that polls every few milliseconds; it takes over
    // the beat queue.
    std::vector<BeatEvent> due_beats() { return scheduler_.due_beats(stream_time()); }
    // Blocks whose stream reported an under- or overflow.
    int xrun_count() const { return xrun_count_.load(std::memory_order_relaxed); }
    // Logs "xrun #N: <status>" for each xrun since the last call. The audio thread only counts
    // them, so whoever drains the beat queue calls this too; stop() calls it as well. When
    // several xruns fall between two calls, each line names the status bits seen since the
    // previous call.
    void report_xruns();

    int sample_rate() const { return sample_rate_; }
    int bpm() const { return bpm_; }
    const QString& subdivision() const { return subdivision_; }
    float volume() const { return volume_.load(std::memory_order_relaxed); }
    int beats_per_measure() const { return beats_per_measure_; }
    // The next frame of the measure playing.
    std::int64_t buffer_position() const { return position_.load(std::memory_order_relaxed); }
    // The measure last published for playback (it plays from the next tick), or null before the
    // first start.
    const MeasureRender* render() const { return published_.current(); }

    // Renders one block of interleaved stereo frames whose first frame is heard at `output_time`.
    // The audio output calls it on its own thread; it takes no lock, allocates nothing and never
    // renders.
    void process_block(float* out, unsigned long frames, unsigned long status,
                       double output_time = 0.0) noexcept;

private:
    static void render_block(void* engine, float* out, unsigned long frames, unsigned long status,
                             double output_time);
    // Plays `frames` frames of `render` from `position`, reporting its ticks; returns the position
    // after them.
    std::int64_t _play(const MeasureRender& render, std::int64_t position, float* out,
                       std::int64_t frames, float gain, double output_time) noexcept;
    void _rerender();
    void _publish_render();

    ThreadAffinity gui_thread_;
    ExclusiveSection callback_section_;

    const int sample_rate_;
    const double seconds_per_frame_;
    int beats_per_measure_;
    int bpm_ = DEFAULT_BPM;
    QString subdivision_ = DEFAULT_SUBDIVISION;
    const ClickSounds clicks_;
    std::unique_ptr<AudioOutput> output_;

    mutable std::mutex running_mutex_;
    std::atomic<bool> running_{false};
    std::atomic<float> volume_{0.8f};
    std::atomic<std::int64_t> position_{0};
    std::atomic<std::int64_t> lead_in_{0}; // frames of it still to play
    PublishedRender published_;
    BeatQueue beat_queue_;
    BeatScheduler scheduler_{beat_queue_};

    std::atomic<int> xrun_count_{0};
    std::atomic<unsigned long> xrun_status_{0};
    int xruns_reported_ = 0;
};

} // namespace korvane
