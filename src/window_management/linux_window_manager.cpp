#include "window_management/linux_window_manager.h"

namespace korvane {

LinuxWindowManager::LinuxWindowManager(WindowManagerContext context,
                                       std::unique_ptr<X11WindowSystem> windows)
    : detail::OwnedX11WindowSystem{std::move(windows)}
    , DesktopWindowManager(context, *x11_windows)
{
}

void LinuxWindowManager::minimize_other_windows()
{
    x11_windows->minimize_all();
}

} // namespace korvane
