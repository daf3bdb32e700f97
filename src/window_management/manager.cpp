#include "window_management/manager.h"

#include "window_management/unsupported_window_manager.h"

namespace korvane {

WindowManager& get_manager()
{
    static const std::unique_ptr<WindowManager> instance =
        std::make_unique<UnsupportedWindowManager>();
    return *instance;
}

} // namespace korvane
