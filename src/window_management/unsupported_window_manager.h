#pragma once

#include "window_management/window_manager.h"

namespace korvane {

// The manager of a platform whose window control is not available: every operation throws
// NotImplementedError, so callers take their own fallbacks.
class UnsupportedWindowManager final : public WindowManager {
public:
    using WindowManager::WindowManager;
};

} // namespace korvane
