#pragma once

#include "window_management/window_manager.h"

namespace korvane {

// The window manager of this process, created on first use and kept until the process ends.
WindowManager& get_manager();

} // namespace korvane
