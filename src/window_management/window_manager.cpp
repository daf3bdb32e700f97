#include "window_management/window_manager.h"

#include "core/errors.h"

namespace korvane {

namespace {

[[noreturn]] void not_implemented(const char* operation)
{
    throw NotImplementedError(
        QStringLiteral("%1 is not available on this platform").arg(QLatin1String(operation)));
}

} // namespace

LaunchedApps::LaunchedApps(const QStringList& names)
{
    for (const QString& name : names)
        add(name, std::nullopt);
}

void LaunchedApps::add(const QString& app_name, std::optional<qint64> pid)
{
    if (!names_.contains(app_name))
        names_.append(app_name);
    if (pid && *pid > 0)
        pids_[app_name].insert(*pid);
}

std::set<qint64> LaunchedApps::pids_of(const QString& app_name) const
{
    const auto it = pids_.find(app_name);
    return it == pids_.end() ? std::set<qint64>() : it->second;
}

WindowManager::~WindowManager() = default;

CleanupResult WindowManager::cleanup_previous_item(const QStringList&, Seconds)
{
    not_implemented("cleanup_previous_item");
}

CleanupResult WindowManager::cleanup_launched(const LaunchedApps& apps, Seconds timeout)
{
    return cleanup_previous_item(apps.names(), timeout);
}

CleanupRequest WindowManager::request_cleanup(const QStringList&)
{
    not_implemented("request_cleanup");
}

CleanupRequest WindowManager::request_launched_cleanup(const LaunchedApps& apps)
{
    return request_cleanup(apps.names());
}

bool WindowManager::cleanup_pending(const CleanupRequest&)
{
    not_implemented("cleanup_pending");
}

CleanupResult WindowManager::finish_cleanup(const CleanupRequest&)
{
    not_implemented("finish_cleanup");
}

LaunchResult WindowManager::launch_and_restore(const PlaylistItem&, const AppMapping&,
                                               const AppMapping&, const ProgressCallback&, Seconds)
{
    not_implemented("launch_and_restore");
}

RestoreResult WindowManager::wait_for_apps_and_restore(const SnapshotSource&,
                                                       const ProgressCallback&, Seconds)
{
    not_implemented("wait_for_apps_and_restore");
}

void WindowManager::minimize_browser_if_not_needed(const PlaylistItem&)
{
    not_implemented("minimize_browser_if_not_needed");
}

void WindowManager::close_apps(const QStringList&)
{
    not_implemented("close_apps");
}

bool WindowManager::is_app_running(const QString&)
{
    not_implemented("is_app_running");
}

bool WindowManager::check_accessibility_permissions()
{
    not_implemented("check_accessibility_permissions");
}

QStringList WindowManager::get_running_apps()
{
    not_implemented("get_running_apps");
}

std::vector<WindowRecord> WindowManager::get_app_windows(const QString&)
{
    not_implemented("get_app_windows");
}

RestoreResult WindowManager::restore_snapshot(const std::vector<WindowRecord>&, bool,
                                              const WindowRestoredCallback&)
{
    not_implemented("restore_snapshot");
}

MovedWindowsRestoreResult WindowManager::restore_moved_windows(const std::vector<WindowRecord>&,
                                                               int, bool,
                                                               const WindowRestoredCallback&)
{
    not_implemented("restore_moved_windows");
}

int WindowManager::placements_under_way()
{
    not_implemented("placements_under_way");
}

LayoutCheck WindowManager::check_snapshot(const std::vector<WindowRecord>&, int)
{
    not_implemented("check_snapshot");
}

std::vector<WindowRecord> WindowManager::capture_snapshot(const QStringList&)
{
    not_implemented("capture_snapshot");
}

std::vector<WindowRecord> WindowManager::capture_launched(const LaunchedApps& apps)
{
    return capture_snapshot(apps.names());
}

std::shared_ptr<const LaunchBaseline> WindowManager::snapshot_before_launch()
{
    not_implemented("snapshot_before_launch");
}

std::optional<QString>
WindowManager::resolve_app_identity(const QString&, AppIdentityMemory&,
                                    const std::shared_ptr<const LaunchBaseline>&)
{
    not_implemented("resolve_app_identity");
}

std::optional<QString> WindowManager::resolve_launched_identity(
    const QString& configured_app_name, AppIdentityMemory& identities,
    const std::shared_ptr<const LaunchBaseline>& launch_baseline, const LaunchedApps&)
{
    return resolve_app_identity(configured_app_name, identities, launch_baseline);
}

} // namespace korvane
