#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <memory>

// Every preference the program keeps, with its scope, kind and the one default that all readers
// of the key use. Preferences live in QSettings (native format, user scope) under the
// organisation "KorvaneApp", one application name per scope.
namespace korvane::prefs {

inline constexpr char ORGANIZATION[] = "KorvaneApp";

namespace scope {
inline constexpr char PRACTICE_WINDOW[] = "PracticeWindow";
inline constexpr char LIBRARY_WINDOW[] = "LibraryWindow";
inline constexpr char TIMER_SETTINGS[] = "TimerSettings";
inline constexpr char TIMER_POSITION[] = "TimerPosition";
inline constexpr char UPDATES[] = "Updates";
} // namespace scope

// A key read with a type and a default.
template <typename T> struct Key {
    const char* scope;
    const char* name;
    T default_value;
};

// A key read without a type (maps, opaque bytes, values converted by their reader).
struct RawKey {
    const char* scope;
    const char* name;
};

// "PracticeWindow"
inline constexpr Key<bool> MINIMIZE_ON_LAUNCH{scope::PRACTICE_WINDOW, "minimize_on_launch", true};
inline constexpr Key<bool> DESKTOP_CLEANUP_ENABLED{scope::PRACTICE_WINDOW,
                                                   "desktop_cleanup_enabled", true};
inline constexpr Key<double> RESTORE_GLOBAL_DELAY_SEC{scope::PRACTICE_WINDOW,
                                                      "restore_global_delay_sec", 2.0};
inline constexpr Key<int> RESTORE_POLL_INTERVAL_MS{scope::PRACTICE_WINDOW,
                                                   "restore_poll_interval_ms", 500};
inline constexpr Key<int> RESTORE_STABLE_POLLS_REQUIRED{scope::PRACTICE_WINDOW,
                                                        "restore_stable_polls_required", 2};
inline constexpr Key<bool> TIMER_AUTO_START_ON_ITEM_LAUNCH{
    scope::PRACTICE_WINDOW, "timer_auto_start_on_item_launch", false};
inline constexpr Key<bool> TIMER_AUTO_START_WITH_METRONOME{
    scope::PRACTICE_WINDOW, "timer_auto_start_with_metronome", false};
inline constexpr Key<const char*> COMPACT_SPACEBAR_MODE{scope::PRACTICE_WINDOW,
                                                        "compact_spacebar_mode", "metronome_only"};
inline constexpr RawKey LOCKED_APPS{scope::PRACTICE_WINDOW, "locked_apps"};
inline constexpr RawKey APP_RESTORE_DELAYS{scope::PRACTICE_WINDOW, "app_restore_delays"};
inline constexpr Key<int> LAST_PLAYLIST_ID{scope::PRACTICE_WINDOW, "last_playlist_id", 0};
inline constexpr RawKey PRACTICE_WINDOW_GEOMETRY{scope::PRACTICE_WINDOW, "window_geometry"};
inline constexpr RawKey PRACTICE_SPLITTER_STATE{scope::PRACTICE_WINDOW, "splitter_state"};
inline constexpr Key<bool> ACCESSIBILITY_PROMPT_SHOWN{scope::PRACTICE_WINDOW,
                                                      "accessibility_prompt_shown", false};

inline constexpr char SPACEBAR_METRONOME_ONLY[] = "metronome_only";
inline constexpr char SPACEBAR_TIMER_AND_METRONOME[] = "timer_and_metronome";

// "LibraryWindow"
inline constexpr RawKey LIBRARY_WINDOW_GEOMETRY{scope::LIBRARY_WINDOW, "window_geometry"};
inline constexpr RawKey LIBRARY_SPLITTER_STATE{scope::LIBRARY_WINDOW, "splitter_state"};

// "TimerSettings"
inline constexpr Key<int> METRONOME_VOLUME{scope::TIMER_SETTINGS, "metronome_volume", 80};

// "TimerPosition": screen pixels of the timer window's top-left corner, converted when used.
inline constexpr RawKey TIMER_COMPACT_X{scope::TIMER_POSITION, "compact_x"};
inline constexpr RawKey TIMER_COMPACT_Y{scope::TIMER_POSITION, "compact_y"};
inline constexpr RawKey TIMER_EXPANDED_X{scope::TIMER_POSITION, "expanded_x"};
inline constexpr RawKey TIMER_EXPANDED_Y{scope::TIMER_POSITION, "expanded_y"};

// "Updates"
inline constexpr RawKey LAST_CHECK_DATE{scope::UPDATES, "last_check_date"};
inline constexpr Key<const char*> LAST_NOTIFIED_UPDATE_VERSION{scope::UPDATES,
                                                               "last_notified_update_version", ""};
inline constexpr Key<const char*> LAST_NOTIFIED_UPGRADE_VERSION{
    scope::UPDATES, "last_notified_upgrade_version", ""};

// A settings object on the key's scope, for users that do not keep one.
std::unique_ptr<QSettings> open_scope(const char* scope_name);

// Writes every scope's pending changes to disk, including those of settings objects still open
// elsewhere in the process (they share one cache per file): before the process is replaced.
void sync_all_scopes();

bool read(const QSettings& settings, const Key<bool>& key);
int read(const QSettings& settings, const Key<int>& key);
double read(const QSettings& settings, const Key<double>& key);
QString read(const QSettings& settings, const Key<const char*>& key);
QVariant read(const QSettings& settings, const RawKey& key);

// A map value, or an empty map when the stored value is absent or not a map.
QVariantMap read_map(const QSettings& settings, const RawKey& key);
// Opaque Qt state (geometry, splitter), empty when absent.
QByteArray read_bytes(const QSettings& settings, const RawKey& key);

// Short-lived reads on the key's own scope.
template <typename K> auto read(const K& key)
{
    return read(*open_scope(key.scope), key);
}

template <typename K> void write(QSettings& settings, const K& key, const QVariant& value)
{
    settings.setValue(QLatin1String(key.name), value);
}

// Practice-window start: the locked applications, with legacy application names migrated and
// written back at once when any changed. A stored value that is not a map gives an empty set.
QVariantMap load_locked_apps(QSettings& settings);

// Practice-window start: the per-application restore delays (empty unless a map is stored).
// Writes the defaults of the three restore-tuning keys that are absent; present values stay.
QVariantMap load_restore_settings(QSettings& settings);

} // namespace korvane::prefs
