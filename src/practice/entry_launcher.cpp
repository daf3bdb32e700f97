#include "practice/entry_launcher.h"

#include "core/database/store.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/utils/default_apps.h"
#include "core/utils/paths.h"
#include "practice/layout_restore.h"

#include <QFileInfo>

#include <exception>

namespace korvane {

namespace {

AppMapping to_app_mapping(const QVariantMap& map)
{
    AppMapping mapping;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        mapping[it.key()] = it.value().toString();
    return mapping;
}

QString file_name_of(const QString& path)
{
    return path.section(u'/', -1).section(u'\\', -1);
}

} // namespace

EntryLauncher::EntryLauncher(Store& store, WindowManager& window_manager, Waiter& waiter,
                             FileOpener opener)
    : store_(store)
    , wm_(window_manager)
    , waiter_(waiter)
    , opener_(std::move(opener))
{
}

QString EntryLauncher::short_app_name(const QString& application)
{
    return QFileInfo(application).isAbsolute() ? file_name_of(application) : application;
}

bool EntryLauncher::cleanup_previous(std::set<QString>& last_opened_apps, bool enabled)
{
    if (!enabled || last_opened_apps.empty())
        return false;
    const QStringList apps(last_opened_apps.begin(), last_opened_apps.end());
    last_opened_apps.clear();
    try {
        const CleanupResult result = wm_.cleanup_previous_item(apps, CLEANUP_TIMEOUT);
        // Left open on purpose (one may be asking to save changes); the user should know.
        if (!result.still_running.isEmpty())
            logging::console_print(QStringLiteral("[KVA] Still running after clean-up: %1")
                                       .arg(result.still_running.join(QStringLiteral(", "))));
        return true;
    } catch (const NotImplementedError&) {
        // No means to close other applications here: they stay open.
        return false;
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("[KVA] Clean-up of the previous item failed: %1")
                                   .arg(QString::fromUtf8(error.what())));
        return true;
    }
}

void EntryLauncher::minimize_browser_if_not_needed(const PlaylistItem& entry)
{
    try {
        wm_.minimize_browser_if_not_needed(entry);
    } catch (const std::exception&) {
    }
}

std::optional<QString> EntryLauncher::_open_one(const QString& path,
                                                const std::optional<QString>& app)
{
    try {
        const OpenResult result = opener_(path, app);
        if (result.success)
            return std::nullopt;
        return result.error.value_or(QStringLiteral("Unknown error"));
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

OpenedEntry EntryLauncher::open(const PlaylistItem& entry, const AppMapping& app_mapping,
                                const QVariantMap& locked_apps,
                                const QVariantMap& app_restore_delays,
                                double same_app_default_delay_sec)
{
    OpenedEntry opened;
    QStringList paths;
    if (entry.asset) {
        if (entry.asset->path.isEmpty())
            return opened;
        paths << entry.asset->path;
    } else if (entry.collection) {
        for (const CollectionItem& member : store_.get_collection_items(entry.collection->id)) {
            if (member.asset && !member.asset->path.isEmpty())
                paths << member.asset->path;
        }
    } else {
        return opened;
    }
    opened.is_entry_with_files = true;
    try {
        opened.baseline = wm_.snapshot_before_launch();
    } catch (const NotImplementedError&) {
        // Without a baseline, applications are recognised by name alone.
    }

    const AppMapping locked = to_app_mapping(locked_apps);
    std::optional<QString> previous_app;
    for (const QString& path : paths) {
        std::optional<QString> app;
        if (!is_web_link(path))
            app = get_default_app_for_file(path, app_mapping, locked);
        if (app && previous_app && *app == *previous_app) {
            const double delay =
                app_restore_delay(app_restore_delays, {*app}, same_app_default_delay_sec);
            waiter_.wait(Seconds(static_cast<int>(delay * 1000) / 1000.0));
        }
        const std::optional<QString> error = _open_one(path, app);
        if (error) {
            opened.failures << QStringLiteral("• %1: %2").arg(file_name_of(path), *error);
            if (!opened.first_error)
                opened.first_error = error;
            continue;
        }
        previous_app = app;
        if (app)
            opened.apps.insert(short_app_name(*app));
    }
    return opened;
}

std::optional<WindowSnapshot> EntryLauncher::saved_layout(const PlaylistItem& entry)
{
    try {
        if (!wm_.check_accessibility_permissions())
            return std::nullopt;
    } catch (const NotImplementedError&) {
        return std::nullopt; // no window control: nothing to restore
    }
    if (entry.asset)
        return store_.get_window_snapshot(QStringLiteral("asset"), entry.asset->id,
                                          QStringLiteral("default"));
    if (entry.collection)
        return store_.get_window_snapshot(QStringLiteral("collection"), entry.collection->id,
                                          QStringLiteral("default"));
    return std::nullopt;
}

} // namespace korvane
