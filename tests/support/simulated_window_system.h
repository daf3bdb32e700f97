#pragma once

#include "support/simulated_time.h"
#include "window_management/window_system.h"

#include <map>
#include <vector>

namespace korvane::test {

// A scripted desktop for the window-management logic: processes that own windows, each process
// with its own way of answering a close request, and a record of every request made. Time is the
// simulated clock's, so a process that exits slowly does so as the waits advance it.
class SimulatedWindowSystem final : public WindowSystem {
public:
    enum class OnClose {
        Closes,      // closes the window, and exits with its last one
        Asks,        // shows a question and keeps the window (an unsaved document)
        Refuses,     // offers no polite close
        ExitsSlowly, // closes the window, exits some seconds after its last one
    };

    explicit SimulatedWindowSystem(SimulatedClock& clock)
        : clock_(clock)
    {
    }

    // Set-up. A process started later than now is not there until the clock reaches it.
    qint64 add_process(const QString& name, OnClose on_close = OnClose::Closes,
                       Seconds exit_delay = Seconds{0}, const QString& path = {},
                       Seconds started_at = Seconds{0});
    WindowHandle add_window(qint64 pid, const QString& title, const EdgeRect& normal_rect,
                            const QString& show_cmd = QStringLiteral("normal"),
                            const QString& class_name = {});
    WindowRecord& record(WindowHandle handle);
    // The process as listed: its parent, display and session may be set here.
    ProcessEntry& process(qint64 pid);
    // This program's own display and session.
    DesktopSession own_session{QStringLiteral(":0"), QStringLiteral("3")};
    // place() refuses the window at once (as for a window that is gone).
    void fail_placement(WindowHandle handle) { unplaceable_.push_back(handle); }
    // place() takes the request, but the window never gets there (a window manager that
    // refuses it, a program that moves itself back).
    void ignore_placement(WindowHandle handle) { ignored_.push_back(handle); }

    // What was asked of the desktop
    struct Placement {
        WindowHandle handle;
        QRect frame;
        WindowState state;
    };
    std::vector<WindowHandle> close_requests;
    std::vector<qint64> terminated;
    std::vector<WindowHandle> minimized;
    std::vector<Placement> placements;
    int minimize_all_calls = 0;

    // WindowSystem
    std::vector<LiveWindow> visible_windows() override;
    std::optional<LiveWindow> window(WindowHandle handle) override;
    std::vector<ProcessEntry> processes() override;
    DesktopSession desktop_session() override { return own_session; }
    bool process_exists(qint64 pid) override;
    bool terminate_process(qint64 pid) override;
    bool request_close(WindowHandle handle) override;
    bool minimize(WindowHandle handle) override;
    bool place(WindowHandle handle, const QRect& frame, WindowState state) override;
    int placements_under_way() override { return 0; } // carried out at once
    void minimize_all() override;

private:
    struct Process {
        ProcessEntry entry;
        OnClose on_close;
        Seconds exit_delay;
        Seconds started_at;
        std::optional<Seconds> exits_at;
    };
    bool alive(const Process& process) const;
    void close_window(WindowHandle handle);

    SimulatedClock& clock_;
    std::vector<Process> processes_;
    std::vector<LiveWindow> windows_;
    std::vector<WindowHandle> unplaceable_;
    std::vector<WindowHandle> ignored_;
};

} // namespace korvane::test
