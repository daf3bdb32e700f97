#pragma once

#include "core/database/window_records.h"
#include "platform/port/system_port.h"
#include "platform/port/window_port.h"

#include <QRect>
#include <QString>
#include <QStringList>

class QSocketNotifier;

#include <memory>
#include <optional>
#include <vector>

// The desktop that the window-management logic works through: its windows, its processes and
// the few requests the logic makes of them, over the platform's ports (X11, Win32; simulated ones
// in the tests).
namespace korvane {

// A platform's window id (an X11 window, a Win32 handle); kept in memory only, never stored.
using WindowHandle = quint64;

enum class WindowState { Normal, Maximized, Minimized };

// One visible top-level window of another program, as the platform reads it. `record` carries
// the common and the platform's own members (process name and path, class, title, show state,
// normal and current rectangle, monitor); its `index` is 0.
struct LiveWindow {
    WindowHandle handle = 0;
    qint64 pid = 0; // 0 when the platform could not tell
    WindowRecord record;
};

struct ProcessEntry {
    qint64 pid = 0;
    QString name;          // the executable's file name
    QString path;          // the executable's full path, empty when unknown
    qint64 parent_pid = 0; // 0 when unknown
    // The display its environment names (DISPLAY), empty when it names none; no value when
    // the environment cannot be read.
    std::optional<QString> display;
    QString session; // the login session it belongs to, empty when unknown
};

// Where this program itself runs: its display and its login session. The same user may run
// other desktops at the same time (another X display, another login), whose applications are
// not this program's to close or count.
struct DesktopSession {
    QString display;
    QString session; // empty when unknown
};

// The desktop as the window-management logic sees it: the platform's window and system ports,
// read into the stored records and filtered by the rules that hold on every platform. This is
// the only place where the ports' plain types meet the program's own.
class WindowSystem {
public:
    // The ports are the caller's and outlive this. When the window port has an event descriptor,
    // its events are processed on this thread as they come.
    WindowSystem(platform::WindowPort& windows, platform::SystemPort& system);
    ~WindowSystem();

    // The visible, titled top-level windows of other programs that belong to no other window, in
    // the platform's enumeration order. A read that fails degrades the field, never drops the
    // window.
    std::vector<LiveWindow> visible_windows();
    // The one window again, or none when it is gone or no longer listed.
    std::optional<LiveWindow> window(WindowHandle handle);

    // The processes of the user that the program may see, in the platform's listing order,
    // whatever desktop they run on.
    std::vector<ProcessEntry> processes();
    DesktopSession desktop_session();
    bool process_exists(qint64 pid);
    // False when the process is gone or may not be ended.
    bool terminate_process(qint64 pid);

    // See platform::WindowPort.
    bool request_close(WindowHandle handle);
    bool minimize(WindowHandle handle);
    bool place(WindowHandle handle, const QRect& frame, WindowState state);
    int placements_under_way();

    // Minimises every listed window of other programs that is not minimised yet, leaving the
    // desktop's own shell windows (the task bar and its kind) alone.
    void minimize_all();

private:
    LiveWindow to_live(const platform::TopLevelWindow& window,
                       const std::optional<platform::ProcessInfo>& process) const;
    bool listed(const platform::TopLevelWindow& window) const;

    platform::WindowPort& windows_;
    platform::SystemPort& system_;
    platform::ProcessId own_pid_;
    std::unique_ptr<QSocketNotifier> events_;
};

} // namespace korvane
