#pragma once

#include "window_management/desktop_window_manager.h"
#include "window_management/x11/x11_window_system.h"

#include <memory>

namespace korvane {

namespace detail {
// Holds the window system so that it is made before, and outlives, the manager that uses it.
struct OwnedX11WindowSystem {
    std::unique_ptr<X11WindowSystem> x11_windows;
};
} // namespace detail

// The window manager of Linux and the like: the common desktop logic over the X11 session
// (XWayland included).
class LinuxWindowManager final : private detail::OwnedX11WindowSystem, public DesktopWindowManager {
public:
    LinuxWindowManager(WindowManagerContext context, std::unique_ptr<X11WindowSystem> windows);

    // Minimises every window of the other programs.
    void minimize_other_windows();
};

} // namespace korvane
