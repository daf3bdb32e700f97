#include "core/practice/effective_settings.h"

#include "core/database/store.h"

namespace korvane {

namespace {

// An empty text counts as no value.
std::optional<QString> non_empty(const std::optional<QString>& text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

QString entry_display_name(const PlaylistItem& entry)
{
    if (entry.asset)
        return entry.asset->name;
    if (entry.collection)
        return entry.collection->name;
    return QStringLiteral("Practice Item");
}

std::optional<int> listed_practice_time(const PlaylistItem& entry)
{
    if (entry.settings.practice_time)
        return entry.settings.practice_time;
    if (entry.asset)
        return entry.asset->settings.practice_time.value_or(DEFAULT_PRACTICE_MINUTES);
    if (entry.collection)
        return entry.collection->settings.practice_time.value_or(DEFAULT_PRACTICE_MINUTES);
    return std::nullopt;
}

int duration_control_value(const PlaylistItem& entry)
{
    const int minutes = listed_practice_time(entry).value_or(0);
    return minutes != 0 ? minutes : DURATION_CONTROL_FALLBACK;
}

int bpm_control_value(const PlaylistItem& entry)
{
    const int bpm = entry.settings.bpm.value_or(0);
    return bpm != 0 ? bpm : DEFAULT_BPM;
}

QString time_signature_control_value(const PlaylistItem& entry)
{
    const PracticeSettings* owner = entry.asset        ? &entry.asset->settings
                                    : entry.collection ? &entry.collection->settings
                                                       : nullptr;
    if (owner) {
        if (const std::optional<QString> played = non_empty(owner->time_signature))
            return *played;
    }
    return non_empty(entry.settings.time_signature).value_or(QString(DEFAULT_TIME_SIGNATURE));
}

QString subdivision_control_label(const PlaylistItem& entry)
{
    return subdivision_label(entry.settings.subdivision);
}

TimerLaunchSettings timer_launch_settings(const PracticeControlValues& controls,
                                          const PlaylistItem& in_memory,
                                          const std::optional<PlaylistItem>& fresh)
{
    const bool fresh_has_source = fresh && (fresh->asset || fresh->collection);
    const PlaylistItem& source = fresh_has_source ? *fresh : in_memory;

    // Without its asset or collection, the entry's own copy is all there is.
    const PracticeSettings& owner = source.asset        ? source.asset->settings
                                    : source.collection ? source.collection->settings
                                                        : source.settings;
    const std::optional<QString> time_signature = non_empty(owner.time_signature);
    const std::optional<QString> timer_mode = non_empty(owner.timer_mode);
    return {controls.duration, controls.bpm, subdivision_key(controls.division_label),
            time_signature.value_or(QString(DEFAULT_TIME_SIGNATURE)),
            timer_mode.value_or(QString(DEFAULT_TIMER_MODE))};
}

TimerLaunchSettings timer_launch_settings(Store& store, const PracticeControlValues& controls,
                                          const PlaylistItem& in_memory)
{
    return timer_launch_settings(controls, in_memory, store.get_playlist_item_by_id(in_memory.id));
}

void save_entry_metronome(Store& store, const PlaylistItem& entry, int bpm,
                          const QString& subdivision)
{
    if (entry.asset)
        store.update_metronome_everywhere(entry.asset->id, bpm, subdivision);
    else if (entry.collection)
        store.update_collection_metronome(entry.collection->id, bpm, subdivision);
}

void save_entry_time_signature(Store& store, const PlaylistItem& entry,
                               const QString& time_signature)
{
    if (entry.asset)
        store.update_asset_time_signature(entry.asset->id, time_signature);
    else if (entry.collection)
        store.update_collection_time_signature(entry.collection->id, time_signature);
}

} // namespace korvane
