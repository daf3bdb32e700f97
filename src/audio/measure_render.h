#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace korvane {

enum class ClickType { Downbeat, Beat, Subdivision };

// The three click sounds, synthesised once per engine. Each is interleaved stereo (both channels
// equal), full scale, without its volume multiplier.
class ClickSounds {
public:
    explicit ClickSounds(int sample_rate);
    // A click set of given interleaved stereo sounds (downbeat, beat, subdivision).
    static ClickSounds from_samples(std::array<std::vector<float>, 3> stereo_clicks);

    const std::vector<float>& samples(ClickType type) const { return clicks_[index(type)]; }
    // Length of the click in frames.
    std::int64_t frames(ClickType type) const { return std::int64_t(samples(type).size() / 2); }

    static float volume_multiplier(ClickType type);

private:
    ClickSounds() = default;
    static std::size_t index(ClickType type) { return static_cast<std::size_t>(type); }

    std::array<std::vector<float>, 3> clicks_;
};

struct Tick {
    std::int64_t position = 0; // frames from the start of the measure
    int beat_index = 0;
    bool is_downbeat = false;
    bool is_subdivision = false;

    friend bool operator==(const Tick&, const Tick&) = default;
};

// One measure of clicks, rendered ahead of playback and never modified once published.
struct MeasureRender {
    // The measure followed by a second copy of itself: 2 × length interleaved stereo frames, so
    // that a block read starting anywhere inside the measure is one contiguous range.
    std::vector<float> doubled;
    std::int64_t length = 1; // frames in one measure
    std::vector<Tick> ticks; // ascending position
    int ticks_per_beat = 1;
    double samples_per_tick = 1.0; // before rounding

    int beats() const { return int(ticks.size()) / ticks_per_beat; }

    const float* frame(std::int64_t index) const { return doubled.data() + 2 * index; }
};

struct MeasureSettings {
    int sample_rate = 44100;
    int bpm = 60;
    int ticks_per_beat = 1;
    int beats_per_measure = 4;
};

// Renders one measure at full scale, clipped to -1..1. Tick positions round to nearest with
// halves to even, so that a tempo whose tick spacing ends in .5 alternates fairly.
MeasureRender render_measure(const MeasureSettings& settings, const ClickSounds& clicks);

// Where playback continues in `to` when it leaves `from` at its tick `tick`: the same place in the
// beat, on the same beat number, or on the downbeat when `to` has no such beat. That is a tick of
// `to` unless only the subdivision changed and `to` has no tick at that fraction of the beat.
std::int64_t matching_position(const MeasureRender& from, std::size_t tick,
                               const MeasureRender& to) noexcept;

} // namespace korvane
