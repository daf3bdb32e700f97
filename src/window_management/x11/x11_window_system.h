#pragma once

#include "window_management/window_system.h"
#include "window_management/x11/proc_processes.h"

#include <QSocketNotifier>

#include <chrono>
#include <functional>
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
    // How long place() waits for the window manager to carry out each of its steps.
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

    void minimize_all() override;

private:
    struct Desktop;
    struct Placement;

    std::vector<LiveWindow> read_windows(const std::vector<quint32>& windows);
    Desktop read_desktop();
    std::optional<Placement> read_placement(quint32 window);
    bool wait_for(quint32 window, const std::function<bool(const Placement&)>& landed);
    void set_maximized(quint32 window, bool maximized);
    bool move_frame(quint32 window, const QRect& frame, bool after_state_change);
    // Asks the server for the window's configure and property events.
    void watch(quint32 window);
    // Reads the events that arrived; true, and the listing forgotten, when there were any.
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
};

} // namespace korvane
