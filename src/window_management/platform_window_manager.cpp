#include "window_management/platform_window_manager.h"

namespace korvane {

PlatformWindowManager::PlatformWindowManager(WindowManagerContext context,
                                             std::unique_ptr<platform::WindowPort> window_port,
                                             std::unique_ptr<platform::SystemPort> system_port)
    : detail::OwnedPorts{std::move(window_port), std::move(system_port)}
    , DesktopWindowManager(context, window_system)
{
}

} // namespace korvane
