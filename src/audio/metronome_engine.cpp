#include "audio/metronome_engine.h"

#include "core/logging.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

logging::Logger& engine_logger()
{
    return logging::get_logger(QStringLiteral("ui.metronome_engine"));
}

// Eight samples per step: even -O2, whose loop vectoriser stays away from loops with an unknown
// trip count, turns the body into SIMD multiplies.
void scaled_copy(float* __restrict out, const float* __restrict in, std::size_t count, float gain)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = in[i + k] * gain;
    }
    for (; i < count; ++i)
        out[i] = in[i] * gain;
}

} // namespace

MetronomeEngine::MetronomeEngine(int sample_rate, int beats_per_measure,
                                 std::unique_ptr<AudioOutput> output)
    : sample_rate_(sample_rate)
    , seconds_per_frame_(1.0 / sample_rate)
    , beats_per_measure_(std::max(1, beats_per_measure))
    , clicks_(sample_rate)
    , output_(output ? std::move(output) : make_portaudio_output())
{
}

MetronomeEngine::~MetronomeEngine()
{
    stop();
}

void MetronomeEngine::set_bpm(double bpm)
{
    gui_thread_.check();
    if (std::isnan(bpm))
        return;
    bpm_ = int(std::clamp(std::trunc(bpm), double(ENGINE_BPM_MIN), double(ENGINE_BPM_MAX)));
    _rerender();
}

void MetronomeEngine::set_subdivision(const QString& key)
{
    gui_thread_.check();
    if (subdivision_ticks(key) == 0)
        return;
    subdivision_ = key;
    _rerender();
}

void MetronomeEngine::set_volume(double volume)
{
    gui_thread_.check();
    if (std::isnan(volume))
        return;
    volume_.store(float(std::clamp(volume, 0.0, 1.0)), std::memory_order_relaxed);
}

void MetronomeEngine::set_beats_per_measure(int beats)
{
    gui_thread_.check();
    beats_per_measure_ = std::max(1, beats);
    _rerender();
}

std::optional<QString> MetronomeEngine::start()
{
    gui_thread_.check();
    if (!output_->is_available())
        return QStringLiteral("no audio output is available");
    stop();
    // No stream runs now: the callback state can be reset from here.
    published_.forget_playing();
    _publish_render();
    position_.store(0, std::memory_order_relaxed);
    lead_in_.store(LEAD_IN_FRAMES, std::memory_order_relaxed);
    scheduler_.clear();
    {
        std::lock_guard lock(running_mutex_);
        running_.store(true, std::memory_order_release);
    }
    if (const auto error =
            output_->open(sample_rate_, FRAMES_PER_BUFFER, &MetronomeEngine::render_block, this)) {
        {
            std::lock_guard lock(running_mutex_);
            running_.store(false, std::memory_order_release);
        }
        engine_logger().warning(QStringLiteral("Could not start the audio output: %1").arg(*error));
        return error;
    }
    return std::nullopt;
}

void MetronomeEngine::stop()
{
    gui_thread_.check();
    {
        std::lock_guard lock(running_mutex_);
        running_.store(false, std::memory_order_release);
    }
    output_->close();
    published_.reclaim();
    report_xruns();
}

bool MetronomeEngine::is_running() const
{
    std::lock_guard lock(running_mutex_);
    return running_.load(std::memory_order_relaxed);
}

bool MetronomeEngine::audio_available()
{
    return portaudio_available();
}

void MetronomeEngine::report_xruns()
{
    gui_thread_.check();
    const int count = xrun_count_.load(std::memory_order_relaxed);
    if (count == xruns_reported_)
        return;
    const QString status = describe_stream_status(xrun_status_.exchange(0));
    for (int n = xruns_reported_ + 1; n <= count; ++n)
        engine_logger().warning(QStringLiteral("xrun #%1: %2").arg(n).arg(status));
    xruns_reported_ = count;
}

void MetronomeEngine::_rerender()
{
    if (is_running())
        _publish_render();
}

void MetronomeEngine::_publish_render()
{
    gui_thread_.check();
    const MeasureSettings settings{sample_rate_, bpm_, subdivision_ticks(subdivision_),
                                   beats_per_measure_};
    published_.publish(std::make_unique<const MeasureRender>(render_measure(settings, clicks_)));
}

void MetronomeEngine::render_block(void* engine, float* out, unsigned long frames,
                                   unsigned long status, double output_time)
{
    static_cast<MetronomeEngine*>(engine)->process_block(out, frames, status, output_time);
}

void MetronomeEngine::process_block(float* out, unsigned long frames, unsigned long status,
                                    double output_time) noexcept
{
    const ExclusiveSection::Scope single_callback(callback_section_);
    if (status != 0) {
        xrun_status_.fetch_or(status, std::memory_order_relaxed);
        xrun_count_.fetch_add(1, std::memory_order_relaxed);
    }

    PublishedRender::Reader reader(published_);
    const MeasureRender* latest = reader.get();
    if (!running_.load(std::memory_order_acquire) || !latest) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }

    const std::int64_t lead_in_left = lead_in_.load(std::memory_order_relaxed);
    const std::int64_t lead_in = std::min(lead_in_left, std::int64_t(frames));
    std::fill(out, out + 2 * lead_in, 0.0f);
    lead_in_.store(lead_in_left - lead_in, std::memory_order_relaxed);

    const MeasureRender* playing = reader.playing();
    std::int64_t position = position_.load(std::memory_order_relaxed);
    if (!playing)
        playing = latest; // the stream's first block; position is 0
    const float gain = volume_.load(std::memory_order_relaxed);

    for (std::int64_t done = lead_in; done < std::int64_t(frames);) {
        std::int64_t frames_now = std::int64_t(frames) - done;
        if (playing != latest) {
            // Play on up to the next tick (or the end of the measure), then switch there.
            const auto next =
                std::find_if(playing->ticks.begin(), playing->ticks.end(),
                             [position](const Tick& tick) { return tick.position >= position; });
            if (next != playing->ticks.end() && next->position == position) {
                position = matching_position(*playing, std::size_t(next - playing->ticks.begin()),
                                             *latest);
                playing = latest;
                continue;
            }
            const std::int64_t end =
                next == playing->ticks.end() ? playing->length : next->position;
            frames_now = std::min(frames_now, end - position);
        }
        position = _play(*playing, position, out + 2 * done, frames_now, gain,
                         output_time + double(done) * seconds_per_frame_);
        done += frames_now;
    }
    reader.keep(playing);
    position_.store(position, std::memory_order_relaxed);
}

std::int64_t MetronomeEngine::_play(const MeasureRender& render, std::int64_t position, float* out,
                                    std::int64_t frames, float gain, double output_time) noexcept
{
    const std::int64_t n = render.length;
    // Ticks in the order they sound: from the first at or after `position`, wrapping.
    const auto first =
        std::find_if(render.ticks.begin(), render.ticks.end(),
                     [position](const Tick& tick) { return tick.position >= position; });
    const std::size_t count = render.ticks.size();
    const std::size_t start = std::size_t(first - render.ticks.begin());
    for (std::size_t k = 0; k < count; ++k) {
        const Tick& tick = render.ticks[(start + k) % count];
        const std::int64_t offset =
            start + k < count ? tick.position - position : tick.position + n - position;
        if (offset >= frames)
            break;
        beat_queue_.push({tick.beat_index, tick.is_downbeat, tick.is_subdivision,
                          output_time + double(offset) * seconds_per_frame_});
    }

    for (std::int64_t remaining = frames; remaining > 0;) {
        const std::int64_t chunk = std::min(remaining, n);
        scaled_copy(out, render.frame(position), std::size_t(2 * chunk), gain);
        out += 2 * chunk;
        remaining -= chunk;
        position = (position + chunk) % n;
    }
    return position;
}

} // namespace korvane
