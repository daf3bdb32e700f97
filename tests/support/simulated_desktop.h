#pragma once

#include "core/utils/waiting.h"
#include "platform/port/system_port.h"
#include "platform/port/window_port.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace korvane::platform {
// Readable QCOMPARE failures.
char* toString(const Rect& rect);
} // namespace korvane::platform

namespace korvane::test {

// A Windows desktop in memory, behind both platform ports: top-level windows in z-order,
// monitors with their own DPI, processes that answer WM_CLOSE each in their own way, and a record
// of every request made. It reports what Win32 would report:
//
// - Enumeration lists every top-level window, hidden, untitled and owned ones included, top of
//   the z-order first. A window comes to the top when it is created, activated, restored, placed
//   or shown; an owned window always stays above its owner. A minimised window keeps its place.
// - A maximised or minimised window keeps its normal rectangle apart from where it is: maximised
//   it covers the work area of its monitor, minimised Windows reports it at -32000, -32000, 160 by
//   28. A window snapped to a screen edge is shown normal and keeps its normal rectangle too.
// - A window's monitor is the one holding most of where it shows when not minimised or
//   maximised (the nearest when none does), and its DPI is that monitor's.
// - An elevated process has no readable path and cannot be ended, and its windows do not take
//   requests from a program that is not elevated (UIPI): a posted close is taken and silently
//   dropped, minimising and placing fail.
//
// Time is the given clock's: a process started later appears when the clock reaches it, and one
// that exits slowly goes when its delay has passed, whether the clock is simulated or real.
class SimulatedDesktop final : public platform::WindowPort, public platform::SystemPort {
public:
    using WindowId = platform::WindowId;
    using ProcessId = platform::ProcessId;
    using Rect = platform::Rect;
    using ShowState = platform::ShowState;

    // How a process answers a polite close request.
    enum class OnClose {
        Closes,  // destroys the window, and exits its exit delay after its last one
        Asks,    // shows an owned "save changes?" box and keeps the window
        Ignores, // takes the message and does nothing (a busy program)
        Refuses, // offers no polite close: the request is not handed over (X11's missing
                 // WM_DELETE_WINDOW)
    };

    // One monitor, "\\.\DISPLAY1" of 1920 by 1080 at 96 DPI with a 40 pixel task bar, and this
    // program's own process, "Korvane.exe", which has no window yet.
    explicit SimulatedDesktop(const Clock& clock);

    // Set-up
    void add_monitor(const QString& device_name, const Rect& monitor, const Rect& work, int dpi);
    // A process started later than now is not there until the clock reaches it.
    ProcessId add_process(const QString& name, OnClose on_close = OnClose::Closes,
                          Seconds exit_delay = Seconds{0}, const QString& path = {},
                          Seconds started_at = Seconds{0});
    // Runs elevated, above this program.
    void elevate(ProcessId pid);
    // The process as the listing shows it: its parent, display and session may be set here.
    platform::ProcessInfo& listing(ProcessId pid);
    ProcessId own_pid() const { return own_pid_; }
    // This program's own display and session.
    platform::DesktopSession own_session{":0", "3"};

    // A top-level window of the process at the top of the z-order (or, for a process not
    // started yet, once it starts). `normal` is its normal rectangle.
    WindowId add_window(ProcessId pid, const QString& title, const Rect& normal,
                        ShowState state = ShowState::Normal, const QString& class_name = {});
    // A window that `owner` owns (a dialog, a tool window), above it.
    WindowId add_owned_window(WindowId owner, const QString& title);
    // The window's placement, rectangle, monitor and DPI cannot be read.
    void fail_reads(WindowId id);
    // place() refuses the window at once (as for a window that is gone).
    void fail_placement(WindowId id) { unplaceable_.push_back(id); }
    // place() takes the request, but the window never gets there (a program that moves itself
    // back).
    void ignore_placement(WindowId id) { ignored_.push_back(id); }

    // What the user does
    void activate(WindowId id);
    void snap(WindowId id, const Rect& to);
    void restore(WindowId id); // a minimised window shown again
    // Closes the window from its own title bar: the program answers as it answers a request.
    void close_by_user(WindowId id);

    // What was asked of the desktop
    struct Placement {
        WindowId id;
        Rect frame;
        ShowState state;
    };
    std::vector<WindowId> close_requests;
    std::vector<ProcessId> terminated;
    std::vector<WindowId> minimized;
    std::vector<Placement> placements;

    // WindowPort
    std::vector<platform::TopLevelWindow> top_level_windows() override;
    std::optional<platform::TopLevelWindow> window(WindowId id) override;
    bool request_close(WindowId id) override;
    bool minimize(WindowId id) override;
    bool place(WindowId id, const Rect& frame, ShowState state) override;
    int placements_under_way() override { return 0; } // carried out at once

    // SystemPort
    std::vector<platform::ProcessInfo> processes() override;
    std::optional<platform::ProcessInfo> process(ProcessId pid) override;
    bool process_exists(ProcessId pid) override;
    platform::Termination terminate_process(ProcessId pid) override;
    ProcessId own_process_id() override { return own_pid_; }
    platform::DesktopSession desktop_session() override { return own_session; }
    // The registry holds what was set; variables are not expanded; an open succeeds unless
    // refused, and is recorded.
    std::optional<std::string> read_registry_string(platform::RegistryRoot root,
                                                    const std::string& key,
                                                    const std::string& value_name) override;
    std::string expand_environment(const std::string& text) override { return text; }
    std::optional<platform::Failure> shell_open(const std::string& path) override;

    void set_registry(platform::RegistryRoot root, const std::string& key,
                      const std::string& value_name, const std::string& value)
    {
        registry_[{root, key, value_name}] = value;
    }
    // shell_open fails with the system's `message`.
    void refuse_open(const std::string& message) { open_failure_ = message; }
    std::vector<std::string> opened;

private:
    struct Process {
        platform::ProcessInfo info;
        OnClose on_close;
        Seconds exit_delay;
        bool alive = false;
        bool elevated = false;
    };
    struct Window {
        WindowId id = 0;
        ProcessId pid = 0;
        WindowId owner = 0;
        std::string title;
        std::string class_name;
        ShowState state = ShowState::Normal;
        Rect normal;
        std::optional<Rect> snapped; // where it is while snapped to an edge
        bool readable = true;
    };
    struct Event {
        Seconds at;
        std::uint64_t order;
        std::function<void()> apply;
    };

    // Carries out what was due by now, in time order.
    void settle();
    void schedule(Seconds at, std::function<void()> apply);
    Process* find_process(ProcessId pid);
    void raise(WindowId id);
    void start(Process& process);
    void exit(Process& process);
    void destroy(WindowId id);
    void answer_close(WindowId id);
    const std::pair<platform::Monitor, int>& monitor_of(const Rect& rect) const;
    platform::TopLevelWindow report(const Window& window) const;

    const Clock& clock_;
    std::map<std::tuple<platform::RegistryRoot, std::string, std::string>, std::string> registry_;
    std::optional<std::string> open_failure_;
    std::vector<Process> processes_;
    std::map<WindowId, Window> windows_;
    std::vector<WindowId> z_order_; // top first; the windows of running processes only
    std::vector<std::pair<platform::Monitor, int>> monitors_; // with their DPI
    std::vector<Event> events_;
    std::uint64_t next_event_ = 0;
    WindowId next_window_ = 0x10010;
    ProcessId own_pid_ = 0;
    std::vector<WindowId> unplaceable_;
    std::vector<WindowId> ignored_;
};

} // namespace korvane::test
