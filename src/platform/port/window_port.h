#pragma once

#include "platform/port/geometry.h"

#include <optional>
#include <string>
#include <vector>

// Window control of one platform: reading the top-level windows of the desktop and the few
// requests made of them. The adapter reports what the platform says and decides nothing; which
// windows count, how they are matched and where they go back to is decided above it, the same on
// every platform. Calls never wait for another program: a request is handed over and its effect
// is read back later. Texts are UTF-8.
namespace korvane::platform {

enum class ShowState { Normal, Maximized, Minimized, Hidden };

struct Monitor {
    std::string device_name; // "" when the platform names none
    Rect monitor;
    Rect work; // the monitor less the task bars and panels
};

// One top-level window as the platform reports it. Reads that fail leave their member at its
// default: an empty text, no rectangle, no monitor, a DPI of 0.
struct TopLevelWindow {
    WindowId id = 0;
    ProcessId pid = 0;
    // Shown on the screen, or minimised (a minimised window is still the user's window).
    bool visible = false;
    // Belongs to another window (a Win32 owner, an X11 transient) or is part of the desktop
    // itself (a panel, a dock): never one of an application's own windows.
    bool owned = false;
    // One of this program's own windows.
    bool own = false;
    std::string title; // as the window has it, untrimmed
    std::string class_name;
    ShowState show_state = ShowState::Normal;
    // Where the window is when shown normally. While it is maximised or minimised the platform
    // keeps this apart from where it is now (Win32 does; X11 does not, and the adapter remembers
    // the last one it saw).
    std::optional<Rect> normal_rect;
    // The outer frame where it is now.
    std::optional<Rect> current_rect;
    // The monitor holding most of the window.
    std::optional<Monitor> monitor;
    int dpi = 0;
};

class WindowPort {
public:
    virtual ~WindowPort() = default;

    // Every top-level window, in the platform's enumeration order (Win32: top of the z-order
    // first; X11: the window manager's client list). An adapter may leave out the placement,
    // monitor and DPI of a window that is not visible or is owned: such windows are never used.
    virtual std::vector<TopLevelWindow> top_level_windows() = 0;
    // The one window again, or none when it is gone.
    virtual std::optional<TopLevelWindow> window(WindowId id) = 0;

    // Asks the window's program politely to close the window (WM_CLOSE, WM_DELETE_WINDOW); false
    // when the window offers no polite close or the request could not be handed over.
    virtual bool request_close(WindowId id) = 0;
    virtual bool minimize(WindowId id) = 0;
    // Starts putting the window's outer frame at `frame` (its normal position) with `state`, and
    // returns at once: it un-maximises before the move and applies the state after it, so a
    // minimised or maximised target comes back to `frame` when restored. Placing again to the
    // same target while that is under way changes nothing. False when the window is gone.
    virtual bool place(WindowId id, const Rect& frame, ShowState state) = 0;
    // How many placements are still being carried out; one that the platform does not complete
    // within the adapter's own time limit is given up.
    virtual int placements_under_way() = 0;

    // A descriptor that becomes readable when the platform has news for the adapter (X11: the
    // connection), or -1. When it does, the owner calls process_events() on its own thread.
    virtual int event_descriptor() const { return -1; }
    virtual void process_events() {}
};

} // namespace korvane::platform
