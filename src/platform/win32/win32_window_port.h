#pragma once

#include "platform/port/window_port.h"

// The top-level windows of the Windows desktop, read and driven with the Win32 window API.
//
// Coordinates are those of the calling thread's DPI awareness: physical pixels, as the port wants
// them, in a per-monitor DPI aware program (as Qt 6 makes its process). Requests are handed to the
// window's own thread and never waited for: a hung program cannot stall the caller.
namespace korvane::platform {

class Win32WindowPort final : public WindowPort {
public:
    std::vector<TopLevelWindow> top_level_windows() override;
    std::optional<TopLevelWindow> window(WindowId id) override;

    bool request_close(WindowId id) override;
    bool minimize(WindowId id) override;
    bool place(WindowId id, const Rect& frame, ShowState state) override;
    // Nothing is tracked: each placement is a queue of requests that the window's own thread
    // carries out in order.
    int placements_under_way() override { return 0; }
};

// The show state that GetWindowPlacement's showCmd names.
ShowState show_state_of(unsigned int show_command);

// A window's normal rectangle on the screen. GetWindowPlacement states it in workspace
// coordinates (relative to the work area of the window's monitor, so a task bar at the top or
// left shifts it) unless the window is a tool window, whose placement is in screen coordinates.
Rect normal_rect_on_screen(const Rect& placement_rect, bool tool_window, const Monitor& monitor);

} // namespace korvane::platform
