#include "window_management/window_system.h"

#include <QSocketNotifier>

#include <algorithm>
#include <map>

namespace korvane {

namespace {

// The desktop's own windows that a "minimise everything" must leave alone: the Windows task
// bar, the start menu's host, the shell's helper windows and the desktop itself (its icons).
constexpr const char* SHELL_WINDOW_CLASSES[] = {
    "Shell_TrayWnd", "DV2ControlHost", "MsgrIMEWindowClass", "SysShadow", "Button",
    "Progman",       "WorkerW"};

QString from_utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

EdgeRect edges(const platform::Rect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

QString show_cmd_name(platform::ShowState state)
{
    switch (state) {
    case platform::ShowState::Maximized:
        return QStringLiteral("maximized");
    case platform::ShowState::Minimized:
        return QStringLiteral("minimized");
    case platform::ShowState::Hidden:
        return QStringLiteral("hidden");
    case platform::ShowState::Normal:
        break;
    }
    return QStringLiteral("normal");
}

platform::ShowState port_state(WindowState state)
{
    switch (state) {
    case WindowState::Maximized:
        return platform::ShowState::Maximized;
    case WindowState::Minimized:
        return platform::ShowState::Minimized;
    case WindowState::Normal:
        break;
    }
    return platform::ShowState::Normal;
}

ProcessEntry to_entry(const platform::ProcessInfo& process)
{
    ProcessEntry entry;
    entry.pid = process.pid;
    entry.name = from_utf8(process.name);
    entry.path = from_utf8(process.path);
    entry.parent_pid = process.parent;
    if (process.display)
        entry.display = from_utf8(*process.display);
    entry.session = from_utf8(process.session);
    return entry;
}

} // namespace

WindowSystem::WindowSystem(platform::WindowPort& windows, platform::SystemPort& system)
    : windows_(windows)
    , system_(system)
    , own_pid_(system.own_process_id())
{
    if (const int descriptor = windows_.event_descriptor(); descriptor >= 0) {
        events_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        QObject::connect(events_.get(), &QSocketNotifier::activated, events_.get(),
                         [this] { windows_.process_events(); });
    }
}

WindowSystem::~WindowSystem() = default;

bool WindowSystem::listed(const platform::TopLevelWindow& window) const
{
    return window.visible && !window.owned && !window.own &&
           (window.pid == 0 || window.pid != own_pid_) &&
           !QString::fromUtf8(window.title.data(), qsizetype(window.title.size()))
                .trimmed()
                .isEmpty();
}

LiveWindow WindowSystem::to_live(const platform::TopLevelWindow& window,
                                 const std::optional<platform::ProcessInfo>& process) const
{
    LiveWindow live;
    live.handle = window.id;
    live.pid = window.pid;
    WindowRecord& record = live.record;
    const QString process_name = process ? from_utf8(process->name) : QString();
    const platform::Rect normal =
        window.normal_rect.value_or(window.current_rect.value_or(platform::Rect{}));
    record.app = process_name;
    record.title = from_utf8(window.title).trimmed();
    record.x = normal.left;
    record.y = normal.top;
    record.width = std::max(0, normal.width());
    record.height = std::max(0, normal.height());
    record.index = 0;
    record.process_name = process_name;
    record.process_path = process ? from_utf8(process->path) : QString();
    record.class_name = from_utf8(window.class_name);
    record.show_cmd = show_cmd_name(window.show_state);
    record.normal_rect = edges(normal);
    record.current_rect = edges(window.current_rect.value_or(normal));
    MonitorInfo monitor;
    if (window.monitor) {
        if (!window.monitor->device_name.empty())
            monitor.device_name = from_utf8(window.monitor->device_name);
        monitor.monitor_rect = edges(window.monitor->monitor);
        monitor.work_rect = edges(window.monitor->work);
    }
    record.monitor = monitor;
    record.dpi = window.dpi > 0 ? window.dpi : 96;
    return live;
}

std::vector<LiveWindow> WindowSystem::visible_windows()
{
    std::vector<LiveWindow> found;
    // A process is read once per listing, however many windows it shows.
    std::map<platform::ProcessId, std::optional<platform::ProcessInfo>> processes;
    for (const platform::TopLevelWindow& window : windows_.top_level_windows()) {
        if (!listed(window))
            continue;
        auto process = processes.find(window.pid);
        if (process == processes.end())
            process = processes
                          .emplace(window.pid,
                                   window.pid == 0 ? std::nullopt : system_.process(window.pid))
                          .first;
        found.push_back(to_live(window, process->second));
    }
    return found;
}

std::optional<LiveWindow> WindowSystem::window(WindowHandle handle)
{
    const std::optional<platform::TopLevelWindow> window = windows_.window(handle);
    if (!window || !listed(*window))
        return std::nullopt;
    return to_live(*window, window->pid == 0 ? std::nullopt : system_.process(window->pid));
}

std::vector<ProcessEntry> WindowSystem::processes()
{
    std::vector<ProcessEntry> entries;
    for (const platform::ProcessInfo& process : system_.processes())
        entries.push_back(to_entry(process));
    return entries;
}

DesktopSession WindowSystem::desktop_session()
{
    const platform::DesktopSession own = system_.desktop_session();
    return {from_utf8(own.display), from_utf8(own.session)};
}

bool WindowSystem::process_exists(qint64 pid)
{
    return system_.process_exists(pid);
}

bool WindowSystem::terminate_process(qint64 pid)
{
    return system_.terminate_process(pid) == platform::Termination::Ended;
}

bool WindowSystem::request_close(WindowHandle handle)
{
    return windows_.request_close(handle);
}

bool WindowSystem::minimize(WindowHandle handle)
{
    return windows_.minimize(handle);
}

bool WindowSystem::place(WindowHandle handle, const QRect& frame, WindowState state)
{
    return windows_.place(
        handle,
        {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()},
        port_state(state));
}

int WindowSystem::placements_under_way()
{
    return windows_.placements_under_way();
}

void WindowSystem::minimize_all()
{
    for (const platform::TopLevelWindow& window : windows_.top_level_windows()) {
        const bool shell =
            std::any_of(std::begin(SHELL_WINDOW_CLASSES), std::end(SHELL_WINDOW_CLASSES),
                        [&](const char* name) { return window.class_name == name; });
        if (listed(window) && !shell && window.show_state != platform::ShowState::Minimized)
            windows_.minimize(window.id);
    }
}

} // namespace korvane
