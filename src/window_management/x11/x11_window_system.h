#pragma once

#include "window_management/window_system.h"
#include "window_management/x11/proc_processes.h"

#include <QMargins>
#include <QSize>
#include <QSocketNotifier>

#include <chrono>
#include <memory>
#include <unordered_map>
#include <unordered_set>

// The desktop of an X11 session (XWayland included), read and driven the way pagers and
// taskbars do it: the window manager's client list and EWMH/ICCCM properties for reading,
// client messages to the window manager for every change. Processes come from /proc.
namespace korvane {

class X11Connection;

class X11WindowSystem final : public WindowSystem {
public:
    // How long a placement gives the window manager to carry out each of its steps before it
    // is given up.
    static constexpr std::chrono::milliseconds PLACE_WAIT{1000};

    // The desktop of `display` (the DISPLAY variable's when null), or null when no X server
    // answers there.
    static std::unique_ptr<X11WindowSystem> connect(const char* display = nullptr);

    explicit X11WindowSystem(std::unique_ptr<X11Connection> connection);
    ~X11WindowSystem() override;

    std::vector<LiveWindow> visible_windows() override;
    std::optional<LiveWindow> window(WindowHandle handle) override;

    std::vector<ProcessEntry> processes() override;
    DesktopSession desktop_session() override;
    bool process_exists(qint64 pid) override;
    bool terminate_process(qint64 pid) override;

    bool request_close(WindowHandle handle) override;
    bool minimize(WindowHandle handle) override;
    bool place(WindowHandle handle, const QRect& frame, WindowState state) override;
    int placements_under_way() override;

    void minimize_all() override;

private:
    struct Desktop;
    struct Placement;
    // A placement under way: the step asked of the window manager last and what it is to show.
    struct PendingPlacement {
        enum class Step { Show, Unmaximize, Move, State, Done };
        QRect frame;
        WindowState state = WindowState::Normal;
        Step step = Step::Show;
        bool requested = false;     // the step was asked for and has not landed yet
        bool state_changed = false; // shown or un-maximised on the way
        bool moved_again = false;
        QMargins extents;  // the frame extents the move was computed with
        QSize client_size; // what the move asked for, kept to the size hints
        QSize min_size;    // the client's size hints; an empty maximum is none
        QSize max_size;
        QSize slack{0, 0}; // the client's resize increment less one
        std::chrono::steady_clock::time_point deadline;
    };

    std::vector<LiveWindow> read_windows(const std::vector<quint32>& windows);
    Desktop read_desktop();
    std::optional<Placement> read_placement(quint32 window);
    void set_maximized(quint32 window, bool maximized);
    // Carries the window's placement on as far as the window manager has acted, without
    // waiting: checks the step asked for last and asks for the next one once it landed.
    void advance(quint32 window, const std::optional<Placement>& now);
    void advance_all();
    void request_step(quint32 window, PendingPlacement& pending, const Placement& now);
    // Asks the server for the window's configure and property events.
    void watch(quint32 window);
    // Reads the events that arrived and carries the placements on; true, and the listing
    // forgotten, when there were any.
    bool drain_events();

    std::unique_ptr<X11Connection> x_;
    qint64 own_pid_;
    bool has_client_ids_ = false; // X-Resource 1.2: the pid of a window's client
    bool has_monitors_ = false;   // RandR 1.5: the monitors of the screen
    // X11 keeps no normal rectangle of a maximised window; this is the last normal frame seen
    // or placed for each window, which is all the restored rectangle there is to tell.
    std::unordered_map<WindowHandle, QRect> normal_frames_;
    std::unordered_map<WindowHandle, ProcessEntry> window_processes_;
    proc::ProcessReader process_reader_;
    // The last listing, kept while no event says that anything changed: a layout restore lists
    // the windows several times a tick.
    std::optional<std::vector<LiveWindow>> listed_;
    std::unordered_set<quint32> watched_;
    std::unique_ptr<QSocketNotifier> events_;
    std::unordered_map<quint32, QString> monitor_names_;
    std::unordered_map<quint32, PendingPlacement> pending_;
};

} // namespace korvane
