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

WindowManager::~WindowManager() = default;

CleanupResult WindowManager::cleanup_previous_item(const QStringList&, Seconds)
{
    not_implemented("cleanup_previous_item");
}

CleanupRequest WindowManager::request_cleanup(const QStringList&)
{
    not_implemented("request_cleanup");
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

} // namespace korvane
