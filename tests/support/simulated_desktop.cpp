#include "support/simulated_desktop.h"

#include <QByteArray>

#include <algorithm>

namespace korvane::platform {

char* toString(const Rect& rect)
{
    return qstrdup(QByteArray("Rect(%1, %2, %3, %4)")
                       .replace("%1", QByteArray::number(rect.left))
                       .replace("%2", QByteArray::number(rect.top))
                       .replace("%3", QByteArray::number(rect.right))
                       .replace("%4", QByteArray::number(rect.bottom))
                       .constData());
}

} // namespace korvane::platform

namespace korvane::test {

namespace {

using platform::Rect;

// Where Windows reports a minimised window: far off every screen, the size of a minimised
// caption.
constexpr Rect MINIMIZED_RECT{-32000, -32000, -32000 + 160, -32000 + 28};

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

long long overlap(const Rect& a, const Rect& b)
{
    const long long width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// The squared gap between two rectangles, 0 when they touch or overlap.
long long gap(const Rect& a, const Rect& b)
{
    const long long dx = std::max({0, b.left - a.right, a.left - b.right});
    const long long dy = std::max({0, b.top - a.bottom, a.top - b.bottom});
    return dx * dx + dy * dy;
}

bool listed(const std::vector<platform::WindowId>& ids, platform::WindowId id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

SimulatedDesktop::SimulatedDesktop(const Clock& clock)
    : clock_(clock)
{
    add_monitor(QStringLiteral("\\\\.\\DISPLAY1"), {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96);
    own_pid_ = add_process(QStringLiteral("Korvane.exe"), OnClose::Closes, Seconds{0},
                           QStringLiteral("C:\\Program Files\\Korvane\\Korvane.exe"));
}

void SimulatedDesktop::add_monitor(const QString& device_name, const Rect& monitor,
                                   const Rect& work, int dpi)
{
    monitors_.push_back({{utf8(device_name), monitor, work}, dpi});
}

SimulatedDesktop::ProcessId SimulatedDesktop::add_process(const QString& name, OnClose on_close,
                                                          Seconds exit_delay, const QString& path,
                                                          Seconds started_at)
{
    settle();
    // Windows hands out process ids in multiples of four.
    const ProcessId pid = 1000 + 4 * static_cast<ProcessId>(processes_.size());
    Process process;
    process.info.pid = pid;
    process.info.name = utf8(name);
    process.info.path = utf8(path);
    process.on_close = on_close;
    process.exit_delay = exit_delay;
    processes_.push_back(process);
    if (started_at <= clock_.now())
        start(processes_.back());
    else
        schedule(started_at, [this, pid] { start(*find_process(pid)); });
    return pid;
}

void SimulatedDesktop::elevate(ProcessId pid)
{
    find_process(pid)->elevated = true;
}

platform::ProcessInfo& SimulatedDesktop::listing(ProcessId pid)
{
    return find_process(pid)->info;
}

SimulatedDesktop::WindowId SimulatedDesktop::add_window(ProcessId pid, const QString& title,
                                                        const Rect& normal, ShowState state,
                                                        const QString& class_name)
{
    settle();
    Window window;
    window.id = next_window_;
    next_window_ += 0x10;
    window.pid = pid;
    window.title = utf8(title);
    window.class_name = utf8(class_name);
    window.state = state;
    window.normal = normal;
    windows_[window.id] = window;
    if (find_process(pid)->alive)
        raise(window.id);
    return window.id;
}

SimulatedDesktop::WindowId SimulatedDesktop::add_owned_window(WindowId owner, const QString& title)
{
    const Window& above = windows_.at(owner);
    const int x = (above.normal.left + above.normal.right) / 2;
    const int y = (above.normal.top + above.normal.bottom) / 2;
    // A dialog box's own class.
    const WindowId id = add_window(above.pid, title, {x - 200, y - 75, x + 200, y + 75},
                                   ShowState::Normal, QStringLiteral("#32770"));
    windows_.at(id).owner = owner;
    return id;
}

void SimulatedDesktop::fail_reads(WindowId id)
{
    windows_.at(id).readable = false;
}

void SimulatedDesktop::activate(WindowId id)
{
    settle();
    raise(id);
}

void SimulatedDesktop::snap(WindowId id, const Rect& to)
{
    settle();
    Window& window = windows_.at(id);
    window.state = ShowState::Normal;
    window.snapped = to;
    raise(id);
}

void SimulatedDesktop::restore(WindowId id)
{
    settle();
    Window& window = windows_.at(id);
    if (window.state == ShowState::Minimized)
        window.state = ShowState::Normal;
    raise(id);
}

void SimulatedDesktop::close_by_user(WindowId id)
{
    settle();
    answer_close(id);
}

std::vector<platform::TopLevelWindow> SimulatedDesktop::top_level_windows()
{
    settle();
    std::vector<platform::TopLevelWindow> found;
    for (const WindowId id : z_order_)
        found.push_back(report(windows_.at(id)));
    return found;
}

std::optional<platform::TopLevelWindow> SimulatedDesktop::window(WindowId id)
{
    settle();
    if (!listed(z_order_, id))
        return std::nullopt;
    return report(windows_.at(id));
}

bool SimulatedDesktop::request_close(WindowId id)
{
    close_requests.push_back(id);
    settle();
    if (!listed(z_order_, id))
        return false; // no window to post to
    const Process& process = *find_process(windows_.at(id).pid);
    if (process.on_close == OnClose::Refuses)
        return false;
    if (!process.elevated)
        answer_close(id);
    return true;
}

bool SimulatedDesktop::minimize(WindowId id)
{
    minimized.push_back(id);
    settle();
    if (!listed(z_order_, id) || find_process(windows_.at(id).pid)->elevated)
        return false;
    windows_.at(id).state = ShowState::Minimized;
    return true;
}

bool SimulatedDesktop::place(WindowId id, const Rect& frame, ShowState state)
{
    placements.push_back({id, frame, state});
    settle();
    if (!listed(z_order_, id) || listed(unplaceable_, id) ||
        find_process(windows_.at(id).pid)->elevated)
        return false;
    if (listed(ignored_, id))
        return true;
    // Restored, moved, then given its state: whatever the state, `frame` is where the window
    // comes back to when restored. A window placed minimised is not shown on the way.
    Window& window = windows_.at(id);
    window.normal = frame;
    window.snapped.reset();
    window.state = state;
    if (state != ShowState::Minimized)
        raise(id);
    return true;
}

std::vector<platform::ProcessInfo> SimulatedDesktop::processes()
{
    settle();
    std::vector<platform::ProcessInfo> running;
    for (const Process& process : processes_) {
        if (const auto info = this->process(process.info.pid))
            running.push_back(*info);
    }
    return running;
}

std::optional<platform::ProcessInfo> SimulatedDesktop::process(ProcessId pid)
{
    settle();
    const Process* process = find_process(pid);
    if (!process || !process->alive)
        return std::nullopt;
    platform::ProcessInfo info = process->info;
    if (process->elevated)
        info.path.clear(); // its image name cannot be queried
    return info;
}

bool SimulatedDesktop::process_exists(ProcessId pid)
{
    settle();
    const Process* process = find_process(pid);
    return process && process->alive;
}

platform::Termination SimulatedDesktop::terminate_process(ProcessId pid)
{
    terminated.push_back(pid);
    settle();
    Process* process = find_process(pid);
    if (!process || !process->alive)
        return platform::Termination::Gone;
    if (process->elevated)
        return platform::Termination::AccessDenied;
    exit(*process);
    return platform::Termination::Ended;
}

void SimulatedDesktop::settle()
{
    const Seconds now = clock_.now();
    for (;;) {
        const auto next =
            std::min_element(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
                return a.at < b.at || (a.at == b.at && a.order < b.order);
            });
        if (next == events_.end() || next->at > now)
            return;
        const std::function<void()> apply = std::move(next->apply);
        events_.erase(next);
        apply();
    }
}

void SimulatedDesktop::schedule(Seconds at, std::function<void()> apply)
{
    events_.push_back({at, next_event_++, std::move(apply)});
}

SimulatedDesktop::Process* SimulatedDesktop::find_process(ProcessId pid)
{
    const auto it = std::find_if(processes_.begin(), processes_.end(),
                                 [pid](const Process& process) { return process.info.pid == pid; });
    return it == processes_.end() ? nullptr : &*it;
}

// To the top, and the windows it owns above it.
void SimulatedDesktop::raise(WindowId id)
{
    z_order_.erase(std::remove(z_order_.begin(), z_order_.end(), id), z_order_.end());
    z_order_.insert(z_order_.begin(), id);
    for (const auto& [owned_id, window] : windows_) {
        if (window.owner == id)
            raise(owned_id);
    }
}

void SimulatedDesktop::start(Process& process)
{
    process.alive = true;
    for (const auto& [id, window] : windows_) {
        if (window.pid == process.info.pid && window.owner == 0)
            raise(id);
    }
}

void SimulatedDesktop::exit(Process& process)
{
    if (!process.alive)
        return;
    process.alive = false;
    std::vector<WindowId> gone;
    for (const auto& [id, window] : windows_) {
        if (window.pid == process.info.pid)
            gone.push_back(id);
    }
    for (const WindowId id : gone)
        destroy(id);
}

void SimulatedDesktop::destroy(WindowId id)
{
    if (!windows_.erase(id))
        return;
    z_order_.erase(std::remove(z_order_.begin(), z_order_.end(), id), z_order_.end());
    std::vector<WindowId> owned;
    for (const auto& [owned_id, window] : windows_) {
        if (window.owner == id)
            owned.push_back(owned_id);
    }
    for (const WindowId owned_id : owned)
        destroy(owned_id);
}

void SimulatedDesktop::answer_close(WindowId id)
{
    const ProcessId pid = windows_.at(id).pid;
    Process& process = *find_process(pid);
    switch (process.on_close) {
    case OnClose::Closes: {
        destroy(id);
        const bool last = std::none_of(windows_.begin(), windows_.end(), [&](const auto& entry) {
            const Window& window = entry.second;
            return window.pid == pid && window.owner == 0 && window.state != ShowState::Hidden;
        });
        if (!last)
            return;
        if (process.exit_delay <= Seconds{0})
            exit(process);
        else
            schedule(clock_.now() + process.exit_delay, [this, pid] { exit(*find_process(pid)); });
        return;
    }
    case OnClose::Asks:
        if (std::none_of(windows_.begin(), windows_.end(),
                         [id](const auto& entry) { return entry.second.owner == id; }))
            add_owned_window(id, QString::fromStdString(process.info.name));
        return;
    case OnClose::Ignores:
    case OnClose::Refuses:
        return;
    }
}

const std::pair<platform::Monitor, int>& SimulatedDesktop::monitor_of(const Rect& rect) const
{
    // The monitor holding most of the rectangle, else the nearest one.
    const auto most =
        std::max_element(monitors_.begin(), monitors_.end(), [&](const auto& a, const auto& b) {
            return overlap(a.first.monitor, rect) < overlap(b.first.monitor, rect);
        });
    if (overlap(most->first.monitor, rect) > 0)
        return *most;
    return *std::min_element(monitors_.begin(), monitors_.end(), [&](const auto& a, const auto& b) {
        return gap(a.first.monitor, rect) < gap(b.first.monitor, rect);
    });
}

platform::TopLevelWindow SimulatedDesktop::report(const Window& window) const
{
    platform::TopLevelWindow top;
    top.id = window.id;
    top.pid = window.pid;
    top.visible = window.state != ShowState::Hidden;
    top.owned = window.owner != 0;
    top.own = window.pid == own_pid_;
    top.title = window.title;
    top.class_name = window.class_name;
    if (!window.readable)
        return top;
    top.show_state = window.state;
    top.normal_rect = window.normal;
    // A minimised window's monitor is the one it is restored to.
    const auto& [home, home_dpi] = monitor_of(window.snapped.value_or(window.normal));
    switch (window.state) {
    case ShowState::Maximized:
        top.current_rect = home.work;
        break;
    case ShowState::Minimized:
        top.current_rect = MINIMIZED_RECT;
        break;
    case ShowState::Normal:
    case ShowState::Hidden:
        top.current_rect = window.snapped.value_or(window.normal);
        break;
    }
    top.monitor = home;
    top.dpi = home_dpi;
    return top;
}

std::optional<std::string> SimulatedDesktop::read_registry_string(platform::RegistryRoot root,
                                                                  const std::string& key,
                                                                  const std::string& value_name)
{
    const auto value = registry_.find({root, key, value_name});
    if (value == registry_.end())
        return std::nullopt;
    return value->second;
}

std::optional<platform::Failure> SimulatedDesktop::shell_open(const std::string& path)
{
    if (open_failure_)
        return platform::Failure{*open_failure_};
    opened.push_back(path);
    return std::nullopt;
}

} // namespace korvane::test
