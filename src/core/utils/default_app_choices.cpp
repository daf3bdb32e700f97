/*
 * Merges scanned and locked applications into one view per extension and acts on the difference
 * when the user's choices change. The preferences are written first, then the store renames the
 * application in the saved layouts. A rescan replaces the scanned mapping in the caller's choices
 * and leaves the locks alone.
 */
#include "core/utils/default_app_choices.h"

#include "core/database/store.h"
#include "core/preferences.h"
#include "core/utils/default_apps.h"

#include <set>

namespace korvane {

namespace {

// An extension that is absent, has no value or has an empty name gives the same empty string.
QString app_of(const AppMapping& mapping, const QString& extension)
{
    const auto found = mapping.find(extension);
    return found == mapping.end() ? QString() : found->second.value_or(QString());
}

} // namespace

AppMapping effective_app_mapping(const DefaultAppChoices& choices)
{
    AppMapping effective = choices.app_mapping;
    for (auto it = choices.locked_apps.cbegin(); it != choices.locked_apps.cend(); ++it)
        effective[it.key()] = it.value().toString();
    return effective;
}

std::vector<LayoutTransfer> apply_default_app_choices(Store& store, QSettings& settings,
                                                      DefaultAppChoices& current,
                                                      DefaultAppChoices chosen)
{
    // Must be taken before `current` is overwritten, or no change would show up below.
    const AppMapping before = effective_app_mapping(current);
    // An erased extension stops being a key, so get_new_extensions counts it as new at the next
    // rescan if the library still holds it.
    for (auto it = chosen.app_mapping.begin(); it != chosen.app_mapping.end();) {
        if (it->second.value_or(QString()).isEmpty())
            it = chosen.app_mapping.erase(it);
        else
            ++it;
    }
    current = std::move(chosen);
    prefs::write(settings, prefs::LOCKED_APPS, current.locked_apps);
    prefs::write(settings, prefs::APP_RESTORE_DELAYS, current.app_restore_delays);
    settings.sync();

    const AppMapping after = effective_app_mapping(current);
    std::set<QString> extensions;
    for (const auto& [extension, app] : before)
        extensions.insert(extension);
    for (const auto& [extension, app] : after)
        extensions.insert(extension);
    std::vector<LayoutTransfer> transfers;
    for (const QString& extension : extensions) {
        const QString old_app = app_of(before, extension);
        const QString new_app = app_of(after, extension);
        // A transfer needs a name on both sides: going from one application to another moves
        // layouts, going from none to one does not.
        if (old_app.isEmpty() || new_app.isEmpty() || old_app == new_app)
            continue;
        const int count = store.rename_app_in_snapshots(old_app, new_app, extension);
        if (count > 0)
            transfers.push_back({extension, old_app, new_app, count});
    }
    return transfers;
}

NewFileTypes rescan_for_new_file_types(Store& store, DefaultAppChoices& current)
{
    const std::set<QString> fresh = get_new_extensions(store, current.app_mapping);
    if (fresh.empty())
        return {};
    // The new extensions had to be found first, because the scan replaces the mapping they are
    // compared with.
    current.app_mapping = scan_library_for_apps(store);
    NewFileTypes result;
    result.count = int(fresh.size());
    for (const QString& extension : fresh) {
        if (app_of(current.app_mapping, extension).isEmpty() &&
            current.locked_apps.value(extension).toString().isEmpty())
            result.unassigned << extension;
    }
    return result; // a std::set iterates in order, so the list is sorted
}

} // namespace korvane
