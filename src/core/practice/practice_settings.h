#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The practice-settings vocabulary: what assets, collections and playlist entries carry, the
// values a new asset or collection starts with, the subdivisions and time signatures the
// metronome offers, and the ranges of the controls that edit them.
namespace korvane {

// Practice settings as stored. A field without a value was never set.
struct PracticeSettings {
    std::optional<int> practice_time; // minutes
    std::optional<int> bpm;
    std::optional<QString> subdivision; // a key of SUBDIVISIONS
    std::optional<QString> time_signature;
    std::optional<QString> timer_mode; // assets and collections only

    bool operator==(const PracticeSettings&) const = default;
};

// What a new asset or collection starts with.
inline constexpr int DEFAULT_PRACTICE_MINUTES = 10;
inline constexpr int DEFAULT_BPM = 60;
inline constexpr QLatin1StringView DEFAULT_SUBDIVISION("quarter");
inline constexpr QLatin1StringView DEFAULT_TIME_SIGNATURE("4/4");
inline constexpr QLatin1StringView DEFAULT_TIMER_MODE("countdown");
inline constexpr QLatin1StringView STOPWATCH_TIMER_MODE("stopwatch");

PracticeSettings default_practice_settings();

struct Subdivision {
    QLatin1StringView key;   // what the library stores
    QLatin1StringView label; // what the Division controls show
    int ticks_per_beat;
};

// In the order the Division controls offer them.
inline constexpr std::array<Subdivision, 4> SUBDIVISIONS{{
    {QLatin1StringView("quarter"), QLatin1StringView("Quarter Notes"), 1},
    {QLatin1StringView("eighth"), QLatin1StringView("Eighth Notes"), 2},
    {QLatin1StringView("triplet"), QLatin1StringView("Triplets"), 3},
    {QLatin1StringView("sixteenth"), QLatin1StringView("Sixteenth Notes"), 4},
}};

QStringList subdivision_display_labels();

// Display text of a subdivision key; "Quarter Notes" for no key or an unknown one.
QString subdivision_label(const std::optional<QString>& key);
// Key of a display text; "quarter" for an unknown text.
QString subdivision_key(QStringView label);
// Ticks per beat of a key; 0 for an unknown key.
int subdivision_ticks(QStringView key);

// The time signatures the metronome controls offer.
QStringList time_signatures();

// Beats per measure of a time signature: the whole number before "/", or 4 when there is no
// positive one.
int beats_per_measure(const QString& time_signature);

// Tempo the metronome plays (values outside are clamped) and the range its controls offer.
inline constexpr int ENGINE_BPM_MIN = 20;
inline constexpr int ENGINE_BPM_MAX = 300;
inline constexpr int BPM_CONTROL_MIN = 40;
inline constexpr int BPM_CONTROL_MAX = 208;

// Minutes an entry's Time cell accepts, and the Duration controls: one range everywhere, so that
// what is stored never depends on which control showed it.
inline constexpr int ENTRY_MINUTES_MIN = 1;
inline constexpr int ENTRY_MINUTES_MAX = 180;
inline constexpr int DURATION_CONTROL_MIN = ENTRY_MINUTES_MIN;
inline constexpr int DURATION_CONTROL_MAX = ENTRY_MINUTES_MAX;
inline constexpr int DURATION_CONTROL_FALLBACK = 5;

} // namespace korvane
