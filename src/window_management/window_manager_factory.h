#pragma once

#include "window_management/window_manager.h"

#include <memory>

namespace korvane {

// The manager of the platform this program was built for.
std::unique_ptr<WindowManager> make_window_manager(WindowManagerContext context);

// The window manager of this process, made on first use on the installed system adapter, the
// steady clock and the event-loop waiter, and kept until the process ends.
WindowManager& get_manager();

} // namespace korvane
