#include "platform/win32/win32_window_port.h"

#include "platform/win32/win32_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace korvane::platform {

namespace {

HWND to_hwnd(WindowId id)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
}

WindowId to_id(HWND hwnd)
{
    return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(hwnd));
}

Rect to_rect(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

BOOL CALLBACK collect_window(HWND hwnd, LPARAM windows)
{
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(hwnd);
    return TRUE;
}

std::string window_title(HWND hwnd)
{
    // For another program's window both calls read the caption that the system keeps; they send
    // no message, so a hung program cannot stall them.
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0)
        return {};
    std::wstring title(std::size_t(length) + 1, L'\0');
    title.resize(std::size_t(std::max(0, GetWindowTextW(hwnd, title.data(), length + 1))));
    return win32::to_utf8(title);
}

std::string class_name(HWND hwnd)
{
    wchar_t name[256]; // the longest class name Windows accepts
    const int length = GetClassNameW(hwnd, name, int(std::size(name)));
    return win32::to_utf8(std::wstring_view(name, std::size_t(std::max(0, length))));
}

std::optional<Monitor> monitor_of(HWND hwnd)
{
    HMONITOR handle = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (handle == nullptr || !GetMonitorInfoW(handle, &info))
        return std::nullopt;
    return Monitor{win32::to_utf8(info.szDevice), to_rect(info.rcMonitor), to_rect(info.rcWork)};
}

// GetDpiForWindow came with Windows 10 1607; before it every window had the system's DPI, which
// the caller assumes when this reads 0.
int dpi_of(HWND hwnd)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto get_dpi_for_window = [] {
        const FARPROC address = GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
        return reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(address));
    }();
    return get_dpi_for_window ? int(get_dpi_for_window(hwnd)) : 0;
}

// Where the window is and in what state: only asked of windows that are used.
void read_placement(HWND hwnd, TopLevelWindow& window)
{
    window.monitor = monitor_of(hwnd);
    window.dpi = dpi_of(hwnd);
    if (RECT rect; GetWindowRect(hwnd, &rect))
        window.current_rect = to_rect(rect);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(hwnd, &placement))
        return;
    window.show_state = show_state_of(placement.showCmd);
    const bool tool_window = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    if (window.monitor)
        window.normal_rect = normal_rect_on_screen(to_rect(placement.rcNormalPosition), tool_window,
                                                   *window.monitor);
    else if (tool_window)
        window.normal_rect = to_rect(placement.rcNormalPosition);
}

// What every window is read for.
TopLevelWindow read_window(HWND hwnd)
{
    TopLevelWindow window;
    window.id = to_id(hwnd);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    window.pid = pid;
    window.own = pid != 0 && pid == GetCurrentProcessId();
    // A minimised window keeps WS_VISIBLE: it counts as visible.
    window.visible = IsWindowVisible(hwnd) != FALSE;
    window.owned = GetWindow(hwnd, GW_OWNER) != nullptr;
    window.title = window_title(hwnd);
    window.class_name = class_name(hwnd);
    return window;
}

} // namespace

ShowState show_state_of(unsigned int show_command)
{
    switch (show_command) {
    case SW_HIDE:
        return ShowState::Hidden;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        return ShowState::Minimized;
    case SW_SHOWMAXIMIZED:
        return ShowState::Maximized;
    default:
        return ShowState::Normal;
    }
}

Rect normal_rect_on_screen(const Rect& placement_rect, bool tool_window, const Monitor& monitor)
{
    if (tool_window)
        return placement_rect;
    const int dx = monitor.work.left - monitor.monitor.left;
    const int dy = monitor.work.top - monitor.monitor.top;
    return {placement_rect.left + dx, placement_rect.top + dy, placement_rect.right + dx,
            placement_rect.bottom + dy};
}

std::vector<TopLevelWindow> Win32WindowPort::top_level_windows()
{
    std::vector<HWND> handles;
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&handles));
    std::vector<TopLevelWindow> windows;
    windows.reserve(handles.size());
    for (HWND hwnd : handles) {
        TopLevelWindow window = read_window(hwnd);
        if (window.visible && !window.owned)
            read_placement(hwnd, window);
        windows.push_back(std::move(window));
    }
    return windows;
}

std::optional<TopLevelWindow> Win32WindowPort::window(WindowId id)
{
    const HWND hwnd = to_hwnd(id);
    if (!IsWindow(hwnd))
        return std::nullopt;
    TopLevelWindow window = read_window(hwnd);
    read_placement(hwnd, window);
    return window;
}

bool Win32WindowPort::request_close(WindowId id)
{
    return PostMessageW(to_hwnd(id), WM_CLOSE, 0, 0) != FALSE;
}

// ShowWindowAsync's answer says whether the window was visible when the call runs on the window's
// own thread, and whether the request was handed over otherwise; neither says the window is gone.
bool Win32WindowPort::minimize(WindowId id)
{
    const HWND hwnd = to_hwnd(id);
    if (!IsWindow(hwnd))
        return false;
    ShowWindowAsync(hwnd, SW_MINIMIZE);
    return true;
}

// Three requests that the window's thread carries out in the order given: restore, move, show in
// the state. SetWindowPlacement would do it in one, but Wine refuses it for another process's
// window; ShowWindowAsync and SetWindowPos with SWP_ASYNCWINDOWPOS reach the window's thread as
// one queue on Windows and on Wine alike.
bool Win32WindowPort::place(WindowId id, const Rect& frame, ShowState state)
{
    const HWND hwnd = to_hwnd(id);
    if (!IsWindow(hwnd))
        return false;
    const bool minimized = IsIconic(hwnd) != FALSE;
    if (minimized || IsZoomed(hwnd))
        ShowWindowAsync(hwnd, SW_RESTORE);
    // A window minimised from maximised comes back maximised from the first restore; the second
    // makes it normal, so that the move lands on its normal rectangle.
    if (minimized)
        ShowWindowAsync(hwnd, SW_RESTORE);
    SetWindowPos(hwnd, nullptr, frame.left, frame.top, frame.width(), frame.height(),
                 SWP_ASYNCWINDOWPOS | SWP_NOZORDER | SWP_NOACTIVATE);
    if (state == ShowState::Maximized)
        ShowWindowAsync(hwnd, SW_SHOWMAXIMIZED);
    else if (state == ShowState::Minimized)
        ShowWindowAsync(hwnd, SW_SHOWMINNOACTIVE);
    return true;
}

} // namespace korvane::platform
