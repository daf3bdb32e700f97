#include "window_management/window_manager_factory.h"

#include "core/utils/system_adapter.h"
#include "window_management/unsupported_window_manager.h"

namespace korvane {

std::unique_ptr<WindowManager> make_window_manager(WindowManagerContext context)
{
    // No platform has a manager of its own yet; callers take their fallbacks.
    return std::make_unique<UnsupportedWindowManager>(context);
}

WindowManager& get_manager()
{
    static SteadyClock clock;
    static EventLoopWaiter waiter;
    static const std::unique_ptr<WindowManager> instance =
        make_window_manager({system_adapter(), clock, waiter});
    return *instance;
}

} // namespace korvane
