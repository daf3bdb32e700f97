#include "audio/measure_render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

struct ClickShape {
    float frequency_hz;
    float duration_ms;
    float volume_multiplier;
};

constexpr std::array<ClickShape, 3> CLICK_SHAPES = {{
    {1100.0f, 16.0f, 1.0f}, // downbeat
    {880.0f, 13.0f, 0.85f}, // beat
    {1500.0f, 8.0f, 0.5f},  // subdivision
}};

// A decaying sine with a quarter-weight second harmonic; the envelope falls to about 1 % (ln 100
// ≈ 4.605) by the end of the click. Single precision throughout.
std::vector<float> synthesise(const ClickShape& shape, int sample_rate)
{
    const auto length = std::max<std::int64_t>(
        2, std::int64_t(std::floor(double(sample_rate) * shape.duration_ms / 1000.0)));
    const float rate = float(sample_rate);
    const float decay = 4.605f / (shape.duration_ms / 1000.0f);
    const float omega = 2.0f * std::numbers::pi_v<float> * shape.frequency_hz;

    std::vector<float> stereo(std::size_t(2 * length));
    for (std::int64_t i = 0; i < length; ++i) {
        const float t = float(i) / rate;
        const float value = std::exp(-decay * t) *
                            (0.75f * std::sin(omega * t) + 0.25f * std::sin(2.0f * omega * t));
        stereo[2 * i] = value;
        stereo[2 * i + 1] = value;
    }
    return stereo;
}

std::int64_t round_half_even(double value)
{
    // nearbyint honours the current rounding mode, which the program never changes from
    // round-to-nearest-even.
    return std::int64_t(std::nearbyint(value));
}

} // namespace

ClickSounds::ClickSounds(int sample_rate)
{
    for (std::size_t i = 0; i < CLICK_SHAPES.size(); ++i)
        clicks_[i] = synthesise(CLICK_SHAPES[i], sample_rate);
}

ClickSounds ClickSounds::from_samples(std::array<std::vector<float>, 3> stereo_clicks)
{
    ClickSounds sounds;
    sounds.clicks_ = std::move(stereo_clicks);
    return sounds;
}

float ClickSounds::volume_multiplier(ClickType type)
{
    return CLICK_SHAPES[index(type)].volume_multiplier;
}

MeasureRender render_measure(const MeasureSettings& settings, const ClickSounds& clicks)
{
    const int ticks_per_beat = std::max(1, settings.ticks_per_beat);
    const int beats = std::max(1, settings.beats_per_measure);
    const int ticks_per_measure = ticks_per_beat * beats;
    const double samples_per_tick =
        double(settings.sample_rate) * 60.0 / (double(settings.bpm) * ticks_per_beat);

    MeasureRender render;
    const std::int64_t n =
        std::max<std::int64_t>(1, round_half_even(samples_per_tick * ticks_per_measure));
    render.length = n;
    render.ticks_per_beat = ticks_per_beat;
    render.samples_per_tick = samples_per_tick;
    render.doubled.assign(std::size_t(4 * n), 0.0f);
    render.ticks.reserve(std::size_t(ticks_per_measure));

    float* pattern = render.doubled.data();
    int beat_index = 0;
    int in_beat = 0;
    for (int k = 0; k < ticks_per_measure; ++k) {
        const std::int64_t position = round_half_even(k * samples_per_tick);
        const bool on_beat = in_beat == 0;
        const bool downbeat = on_beat && beat_index == 0;
        const ClickType type =
            downbeat ? ClickType::Downbeat : (on_beat ? ClickType::Beat : ClickType::Subdivision);

        // A tail that would pass the end of the measure is cut, not wrapped.
        const std::vector<float>& click = clicks.samples(type);
        const float gain = ClickSounds::volume_multiplier(type);
        const std::int64_t frames = std::clamp<std::int64_t>(n - position, 0, clicks.frames(type));
        for (std::int64_t i = 0; i < 2 * frames; ++i)
            pattern[2 * position + i] += click[std::size_t(i)] * gain;

        render.ticks.push_back({position, beat_index, downbeat, !on_beat});
        if (++in_beat == ticks_per_beat) {
            in_beat = 0;
            beat_index = (beat_index + 1) % beats;
        }
    }

    std::for_each(pattern, pattern + 2 * n, [](float& s) { s = std::clamp(s, -1.0f, 1.0f); });
    std::copy(pattern, pattern + 2 * n, pattern + 2 * n);
    return render;
}

std::int64_t matching_position(const MeasureRender& from, std::size_t tick,
                               const MeasureRender& to) noexcept
{
    const int beat = from.ticks[tick].beat_index;
    const int to_beat = beat < to.beats() ? beat : 0;
    // The tick's place in its beat as a fraction in_beat / from.ticks_per_beat, in ticks of `to`.
    const std::int64_t in_beat = std::int64_t(tick) % from.ticks_per_beat;
    const std::int64_t scaled = in_beat * to.ticks_per_beat;
    const std::int64_t first_of_beat = std::int64_t(to_beat) * to.ticks_per_beat;
    if (scaled % from.ticks_per_beat == 0)
        return to.ticks[std::size_t(first_of_beat + scaled / from.ticks_per_beat)].position;
    return round_half_even((double(first_of_beat) + double(scaled) / from.ticks_per_beat) *
                           to.samples_per_tick);
}

} // namespace korvane
