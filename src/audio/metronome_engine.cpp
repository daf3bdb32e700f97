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
    _publish_render();
    position_.store(0, std::memory_order_relaxed);
    beat_queue_.clear();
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
                                   unsigned long status)
{
    static_cast<MetronomeEngine*>(engine)->process_block(out, frames, status);
}

void MetronomeEngine::process_block(float* out, unsigned long frames, unsigned long status) noexcept
{
    const ExclusiveSection::Scope single_callback(callback_section_);
    if (status != 0) {
        xrun_status_.fetch_or(status, std::memory_order_relaxed);
        xrun_count_.fetch_add(1, std::memory_order_relaxed);
    }

    const PublishedRender::Reader reader(published_);
    const MeasureRender* render = reader.get();
    if (!running_.load(std::memory_order_acquire) || !render) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }

    const std::int64_t n = render->length;
    // After a re-render to a shorter measure the carried-over offset may lie past its end.
    const std::int64_t start = position_.load(std::memory_order_relaxed) % n;
    const float gain = volume_.load(std::memory_order_relaxed);

    std::int64_t position = start;
    for (std::int64_t remaining = std::int64_t(frames); remaining > 0;) {
        const std::int64_t chunk = std::min(remaining, n);
        scaled_copy(out, render->frame(position), std::size_t(2 * chunk), gain);
        out += 2 * chunk;
        remaining -= chunk;
        position = (position + chunk) % n;
    }

    for (const Tick& tick : render->ticks) {
        std::int64_t offset = tick.position - start;
        if (offset < 0)
            offset += n;
        if (offset < std::int64_t(frames))
            beat_queue_.push({tick.beat_index, tick.is_downbeat, tick.is_subdivision});
    }
    position_.store(position, std::memory_order_relaxed);
}

} // namespace korvane
