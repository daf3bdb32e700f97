#pragma once

#include "core/database/records.h"
#include "core/practice/practice_settings.h"

#include <QString>

#include <optional>

// Which value wins for each practice setting of a playlist entry, and which writes reach every
// entry of an asset or collection. The store's listings, the practice window, its table and the
// timer window all go through these functions, so the rule is written once.
namespace korvane {

class Store;

// The practice time of an entry as a listing shows it: its own value; else its asset's (or
// collection's); else 10 when the asset or collection exists; else none.
std::optional<int> listed_practice_time(const PlaylistItem& entry);

// The name an entry goes by: its asset's, else its collection's; "Practice Item" for an entry
// whose asset or collection is gone.
QString entry_display_name(const PlaylistItem& entry);

// Control values when the entry is selected.
int duration_control_value(const PlaylistItem& entry); // listed time, or 5 for none or 0
int bpm_control_value(const PlaylistItem& entry);      // own tempo, or 60 for none or 0
// The time signature the timer plays: its asset's or collection's, else its own, else "4/4".
QString time_signature_control_value(const PlaylistItem& entry);
QString subdivision_control_label(const PlaylistItem& entry); // "Quarter Notes" fallback

// What the timer window is given at launch.
struct TimerLaunchSettings {
    int minutes = 0;
    int bpm = DEFAULT_BPM;
    QString subdivision;    // key
    QString time_signature; // text such as "3/4"
    QString timer_mode;     // "countdown" or "stopwatch"
};

// The values of the practice window's controls at launch.
struct PracticeControlValues {
    int duration = DURATION_CONTROL_FALLBACK;
    int bpm = DEFAULT_BPM;
    QString division_label;
};

// Minutes, tempo and subdivision come from the controls; time signature and timer mode from the
// asset or collection of `fresh` (a single read made at launch), or of `in_memory` when the read
// found no entry or the entry no longer has its asset or collection.
TimerLaunchSettings timer_launch_settings(const PracticeControlValues& controls,
                                          const PlaylistItem& in_memory,
                                          const std::optional<PlaylistItem>& fresh);
// The same with the single read made here.
TimerLaunchSettings timer_launch_settings(Store& store, const PracticeControlValues& controls,
                                          const PlaylistItem& in_memory);

// Tempo and subdivision for the entry's asset or collection and every playlist entry that refers
// to it; an entry with neither writes nothing.
void save_entry_metronome(Store& store, const PlaylistItem& entry, int bpm,
                          const QString& subdivision);
// The time signature of the entry's asset or collection and of every entry that refers to it.
void save_entry_time_signature(Store& store, const PlaylistItem& entry,
                               const QString& time_signature);

} // namespace korvane
