#pragma once

#include "audio/beat_queue.h"
#include "audio/measure_render.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvane::test {

// What a block must hold: the measure read from `position` on, wrapping at its end, scaled by the
// volume. Indexes the first copy only, independently of the doubled layout.
inline std::vector<float> expected_block(const MeasureRender& render, std::int64_t position,
                                         std::int64_t frames, float volume)
{
    std::vector<float> out(std::size_t(2 * frames));
    for (std::int64_t j = 0; j < frames; ++j) {
        const std::int64_t frame = (position + j) % render.length;
        out[2 * j] = render.doubled[2 * frame] * volume;
        out[2 * j + 1] = render.doubled[2 * frame + 1] * volume;
    }
    return out;
}

// The ticks that fall into frames [position, position + frames) of the looping measure, in the
// order they sound.
inline std::vector<BeatEvent> expected_events(const MeasureRender& render, std::int64_t position,
                                              std::int64_t frames)
{
    std::vector<std::pair<std::int64_t, BeatEvent>> found;
    for (const Tick& tick : render.ticks) {
        const std::int64_t offset =
            ((tick.position - position) % render.length + render.length) % render.length;
        if (offset < frames)
            found.push_back({offset, {tick.beat_index, tick.is_downbeat, tick.is_subdivision}});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BeatEvent> events;
    for (const auto& [offset, event] : found)
        events.push_back(event);
    return events;
}

inline std::vector<BeatEvent> drain(BeatQueue& queue)
{
    std::vector<BeatEvent> events;
    while (const auto event = queue.pop())
        events.push_back(*event);
    return events;
}

// "0D" for a downbeat, "1" for another beat, "1s" for a subdivision of beat 1.
inline QStringList describe(const std::vector<BeatEvent>& events)
{
    QStringList words;
    for (const BeatEvent& e : events)
        words << QString::number(e.beat_index) + QLatin1String(e.is_downbeat      ? "D"
                                                               : e.is_subdivision ? "s"
                                                                                  : "");
    return words;
}

// Index of the first sample that differs, or -1 when both are equal sample for sample.
inline qsizetype first_mismatch(const float* actual, const float* expected, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (actual[i] != expected[i])
            return i;
    }
    return -1;
}

inline qsizetype first_mismatch(const std::vector<float>& actual,
                                const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return qsizetype(std::min(actual.size(), expected.size()));
    return first_mismatch(actual.data(), expected.data(), qsizetype(actual.size()));
}

} // namespace korvane::test
