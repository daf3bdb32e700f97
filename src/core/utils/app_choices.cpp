#include "core/utils/app_choices.h"

#include "core/utils/default_apps.h"
#include "core/utils/paths.h"

#include <QSet>

namespace korvane::app_choices {

QString effective_app(const AppMaps& maps, const QString& ext)
{
    const QString locked = maps.locked.value(ext).toString();
    if (!locked.isEmpty())
        return locked;
    const auto scanned = maps.scanned.find(ext);
    return scanned != maps.scanned.end() ? scanned->second.value_or(QString()) : QString();
}

std::map<QString, QString> effective_map(const AppMaps& maps)
{
    std::map<QString, QString> effective;
    for (const auto& entry : maps.scanned)
        effective[entry.first] = effective_app(maps, entry.first);
    for (auto entry = maps.locked.cbegin(); entry != maps.locked.cend(); ++entry)
        effective[entry.key()] = effective_app(maps, entry.key());
    return effective;
}

std::vector<Row> rows(const AppMaps& maps)
{
    std::vector<Row> listed;
    for (const auto& [ext, app] : effective_map(maps)) {
        Row row;
        row.ext = ext;
        row.app = app;
        row.locked = maps.locked.contains(ext);
        row.delay = maps.delays.value(app, DEFAULT_RESTORE_DELAY_SEC).toDouble();
        row.delay_enabled = !row.locked && !app.isEmpty();
        row.chooser_enabled = !row.locked;
        listed.push_back(row);
    }
    return listed;
}

void set_locked(AppMaps& maps, const QString& ext, bool locked)
{
    if (locked) {
        const QString app = effective_app(maps, ext);
        if (!app.isEmpty())
            maps.locked.insert(ext, app);
        return;
    }
    if (!maps.locked.contains(ext))
        return;
    maps.scanned[ext] = maps.locked.take(ext).toString();
}

void choose_app(AppMaps& maps, const QString& ext, const QString& app)
{
    maps.locked.insert(ext, app);
}

void set_delay(AppMaps& maps, const QString& app, double seconds)
{
    if (!app.isEmpty())
        maps.delays.insert(app, seconds);
}

bool prune_stale_locks(QVariantMap& locked, const std::vector<Asset>& assets)
{
    QSet<QString> in_use;
    for (const Asset& asset : assets) {
        if (is_web_link(asset.path))
            continue;
        const QString ext = path_extension(asset.path);
        if (!ext.isEmpty())
            in_use.insert(ext);
    }
    bool removed = false;
    for (auto entry = locked.begin(); entry != locked.end();) {
        if (in_use.contains(entry.key().toLower())) {
            ++entry;
        } else {
            entry = locked.erase(entry);
            removed = true;
        }
    }
    return removed;
}

std::vector<Transfer> transfers(const std::map<QString, QString>& before,
                                const std::map<QString, QString>& after)
{
    std::vector<Transfer> changed;
    for (const auto& [ext, new_app] : after) {
        const auto old = before.find(ext);
        if (old != before.end() && !old->second.isEmpty() && !new_app.isEmpty() &&
            old->second != new_app)
            changed.push_back({ext, old->second, new_app});
    }
    return changed;
}

NewFileTypes rescan_for_new_file_types(Store& store, AppMaps& maps)
{
    const std::set<QString> fresh = get_new_extensions(store, maps.scanned);
    if (fresh.empty())
        return {};
    maps.scanned = scan_library_for_apps(store);
    NewFileTypes found;
    found.count = int(fresh.size());
    for (const QString& ext : fresh) {
        if (effective_app(maps, ext).isEmpty())
            found.unassigned << ext;
    }
    return found; // a std::set iterates in order, so the list is sorted
}

} // namespace korvane::app_choices
