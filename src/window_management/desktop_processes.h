#pragma once

#include "window_management/window_system.h"

#include <QString>

#include <set>
#include <vector>

// Which processes belong to this program's desktop, and which to an application it launched:
// the process a launch started and everything that process started in turn, the windows they
// show, and the windows whose class or process goes by one of the application's names.
namespace korvane {

// Whether two X display names ("host:number.screen") are the same display: the screen does not
// count, and no host is the same as "unix" (the local socket). Empty names are no display.
bool same_display(const QString& a, const QString& b);

// Whether the process is on this program's desktop: it shows a window here or its environment
// names this display (an environment that cannot be read counts), and its login session is
// ours where both are known.
bool on_this_desktop(const ProcessEntry& process, bool shows_window_here,
                     const DesktopSession& own);

// The processes and every process they started, through the parent chain of the listing.
std::set<qint64> with_descendants(const std::set<qint64>& roots,
                                  const std::vector<ProcessEntry>& processes);

// What stands for one application on the desktop: the normalised names its processes and
// window classes go by, and the processes its launches started (with their descendants).
struct AppProcesses {
    std::set<QString> names;
    std::set<qint64> pids;

    // The window's process is one of the application's, or its process or class goes by one
    // of its names.
    bool owns_window(const LiveWindow& window) const;
    bool named_process(const ProcessEntry& process) const;
};

} // namespace korvane
