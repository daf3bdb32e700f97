/*
 * Answers window and process requests from two in-memory lists and the simulated clock. A process
 * is added before its windows, since a window copies its process's name and path when it is added.
 * Nothing runs in the background: whether a process runs, and so whether its windows show, is
 * worked out from the clock at each query. Close, terminate, minimise and place requests are
 * recorded before they are checked, so refused ones are listed too.
 */
#include "support/simulated_window_system.h"

#include <algorithm>

namespace korvane::test {

qint64 SimulatedWindowSystem::add_process(const QString& name, OnClose on_close, Seconds exit_delay,
                                          const QString& path, Seconds started_at)
{
    // Entries are not taken out of processes_, so its size gives a new pid each time: 1000, then
    // 1001.
    const qint64 pid = 1000 + static_cast<qint64>(processes_.size());
    // The exit time starts empty: the process runs until it is terminated or its last window
    // closes.
    processes_.push_back(
        {{pid, name, path, 0, std::nullopt, {}}, on_close, exit_delay, started_at, std::nullopt});
    return pid;
}

WindowHandle SimulatedWindowSystem::add_window(qint64 pid, const QString& title,
                                               const EdgeRect& normal_rect, const QString& show_cmd,
                                               const QString& class_name)
{
    const auto process = std::find_if(processes_.begin(), processes_.end(),
                                      [pid](const Process& p) { return p.entry.pid == pid; });
    LiveWindow window;
    window.handle = 0x100 + windows_.size();
    window.pid = pid;
    WindowRecord& record = window.record;
    // A pid without a process leaves name and path empty, and visible_windows() leaves such a
    // window out.
    record.app = process == processes_.end() ? QString() : process->entry.name;
    record.process_name = record.app;
    record.process_path = process == processes_.end() ? QString() : process->entry.path;
    record.title = title;
    record.x = normal_rect[0];
    record.y = normal_rect[1];
    // The rectangle holds edges, not a size: {100, 50, 500, 350} gives width 400 and height 300.
    record.width = normal_rect[2] - normal_rect[0];
    record.height = normal_rect[3] - normal_rect[1];
    record.index = 0;
    record.class_name = class_name;
    record.show_cmd = show_cmd;
    record.normal_rect = normal_rect;
    record.current_rect = normal_rect;
    record.monitor = MonitorInfo{};
    record.dpi = 96;
    windows_.push_back(window);
    return window.handle;
}

// The handle must belong to a window still in windows_, whether or not its process runs. The
// reference is good until a window is added or closed.
WindowRecord& SimulatedWindowSystem::record(WindowHandle handle)
{
    return std::find_if(windows_.begin(), windows_.end(),
                        [handle](const LiveWindow& w) { return w.handle == handle; })
        ->record;
}

ProcessEntry& SimulatedWindowSystem::process(qint64 pid)
{
    return std::find_if(processes_.begin(), processes_.end(),
                        [pid](const Process& p) { return p.entry.pid == pid; })
        ->entry;
}

// The start is inclusive and the exit exclusive: started at 2 and exiting at 8, a process runs at
// 2 but not at 8. An exit time equal to now therefore ends it without a wait.
bool SimulatedWindowSystem::alive(const Process& process) const
{
    return process.started_at <= clock_.now() &&
           (!process.exits_at || clock_.now() < *process.exits_at);
}

// Windows of an ended process stay in windows_ and are only left out here; minimised ones are
// still returned.
std::vector<LiveWindow> SimulatedWindowSystem::visible_windows()
{
    std::vector<LiveWindow> visible;
    for (const LiveWindow& window : windows_) {
        if (process_exists(window.pid))
            visible.push_back(window);
    }
    return visible;
}

std::optional<LiveWindow> SimulatedWindowSystem::window(WindowHandle handle)
{
    for (const LiveWindow& window : visible_windows()) {
        if (window.handle == handle)
            return window;
    }
    return std::nullopt;
}

std::vector<ProcessEntry> SimulatedWindowSystem::processes()
{
    std::vector<ProcessEntry> running;
    for (const Process& process : processes_) {
        if (alive(process))
            running.push_back(process.entry);
    }
    return running;
}

bool SimulatedWindowSystem::process_exists(qint64 pid)
{
    return std::any_of(processes_.begin(), processes_.end(), [&](const Process& process) {
        return process.entry.pid == pid && alive(process);
    });
}

bool SimulatedWindowSystem::terminate_process(qint64 pid)
{
    terminated.push_back(pid);
    for (Process& process : processes_) {
        if (process.entry.pid == pid && alive(process)) {
            // alive() is false from now on, so the process's windows vanish with it. A later exit
            // set by a slow close is brought forward.
            process.exits_at = clock_.now();
            return true;
        }
    }
    return false;
}

void SimulatedWindowSystem::close_window(WindowHandle handle)
{
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [handle](const LiveWindow& w) { return w.handle == handle; });
    // Read before erase(), which invalidates the iterator.
    const qint64 pid = it->pid;
    windows_.erase(it);
    if (std::any_of(windows_.begin(), windows_.end(),
                    [pid](const LiveWindow& w) { return w.pid == pid; }))
        return;
    // With a delay of 3 and the last window closed at 5, the process runs until 8.
    for (Process& process : processes_) {
        if (process.entry.pid == pid)
            process.exits_at = clock_.now() + process.exit_delay;
    }
}

bool SimulatedWindowSystem::request_close(WindowHandle handle)
{
    close_requests.push_back(handle);
    const std::optional<LiveWindow> target = window(handle);
    if (!target)
        return false;
    // A visible window has a running process, so the search finds one.
    const auto process = std::find_if(processes_.begin(), processes_.end(),
                                      [&](const Process& p) { return p.entry.pid == target->pid; });
    switch (process->on_close) {
    case OnClose::Refuses:
        return false;
    case OnClose::Asks:
        return true;
    // Both close alike; only the exit_delay given to add_process() sets them apart.
    case OnClose::Closes:
    case OnClose::ExitsSlowly:
        close_window(handle);
        return true;
    }
    return false;
}

bool SimulatedWindowSystem::minimize(WindowHandle handle)
{
    minimized.push_back(handle);
    if (!window(handle))
        return false;
    record(handle).show_cmd = QStringLiteral("minimized");
    return true;
}

bool SimulatedWindowSystem::place(WindowHandle handle, const QRect& frame, WindowState state)
{
    placements.push_back({handle, frame, state});
    if (!window(handle) ||
        std::find(unplaceable_.begin(), unplaceable_.end(), handle) != unplaceable_.end())
        return false;
    // Success is reported with the record unchanged, so a caller learns of it only by reading the
    // window again.
    if (std::find(ignored_.begin(), ignored_.end(), handle) != ignored_.end())
        return true;
    // QRect::right() is left + width - 1, so the edges are computed from the size: left 100 and
    // width 300 give 400, not 399.
    WindowRecord& placed = record(handle);
    // A minimised target is moved too: shown again, it is in its place.
    const EdgeRect edges{frame.left(), frame.top(), frame.left() + frame.width(),
                         frame.top() + frame.height()};
    placed.normal_rect = edges;
    placed.current_rect = edges;
    placed.show_cmd = state == WindowState::Maximized   ? QStringLiteral("maximized")
                      : state == WindowState::Minimized ? QStringLiteral("minimized")
                                                        : QStringLiteral("normal");
    return true;
}

// Only counted; the windows keep their states.
void SimulatedWindowSystem::minimize_all()
{
    ++minimize_all_calls;
}

} // namespace korvane::test
