#pragma once

#include "core/database/window_records.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The narrow view of a desktop that the window-management logic works through: its windows, its
// processes and the few requests the logic makes of them. Each platform implements it once (X11
// with xcb); tests implement it with a simulated desktop.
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

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The visible, titled top-level windows of other programs (never this program's own), in the
    // platform's enumeration order. A read that fails degrades the field, never drops the window.
    virtual std::vector<LiveWindow> visible_windows() = 0;
    // The one window again, or none when it is gone.
    virtual std::optional<LiveWindow> window(WindowHandle handle) = 0;

    // The processes of the user that the program may see, in the platform's listing order,
    // whatever desktop they run on.
    virtual std::vector<ProcessEntry> processes() = 0;
    virtual DesktopSession desktop_session() = 0;
    virtual bool process_exists(qint64 pid) = 0;
    // False when the process is gone or may not be ended.
    virtual bool terminate_process(qint64 pid) = 0;

    // Asks the window's program politely to close the window; false when the window offers no
    // polite close (it is then left alone) or the request failed.
    virtual bool request_close(WindowHandle handle) = 0;
    virtual bool minimize(WindowHandle handle) = 0;
    // Starts putting the window's outer frame at `frame` with `state` and returns at once, never
    // waiting for the platform: it un-maximises before the move and applies the state after it
    // (a minimised target is moved first, so that it comes back there when shown). Steps that
    // need the platform to have acted continue as it reports back. Placing again to the same
    // target while that is under way changes nothing. False when the window is gone. Whether the
    // window got there is read from the window afterwards.
    virtual bool place(WindowHandle handle, const QRect& frame, WindowState state) = 0;
    // How many placements are still being carried out; one the platform does not complete within
    // its own time limit is given up and no longer counts.
    virtual int placements_under_way() = 0;

    // Minimises every window of other programs that can be minimised.
    virtual void minimize_all() = 0;
};

} // namespace korvane
