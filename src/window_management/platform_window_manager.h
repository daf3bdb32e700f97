#pragma once

#include "platform/port/system_port.h"
#include "platform/port/window_port.h"
#include "window_management/desktop_window_manager.h"

#include <memory>

namespace korvane {

namespace detail {
// Holds the ports and the window system over them, so that they are made before, and outlive,
// the manager that uses them.
struct OwnedPorts {
    std::unique_ptr<platform::WindowPort> window_port;
    std::unique_ptr<platform::SystemPort> system_port;
    WindowSystem window_system{*window_port, *system_port};
};
} // namespace detail

// The window manager of the running platform: the common desktop logic over the platform's own
// ports (X11 on Linux and the like, Win32 on Windows).
class PlatformWindowManager final : private detail::OwnedPorts, public DesktopWindowManager {
public:
    PlatformWindowManager(WindowManagerContext context,
                          std::unique_ptr<platform::WindowPort> window_port,
                          std::unique_ptr<platform::SystemPort> system_port);
};

} // namespace korvane
