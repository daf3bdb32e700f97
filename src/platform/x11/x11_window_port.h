#pragma once

#include "platform/port/window_port.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

// The windows of an X11 session (XWayland included), read and driven the way pagers and
// taskbars do it: the window manager's client list and EWMH/ICCCM properties for reading,
// client messages to the window manager for every change.
namespace korvane::platform {

class X11Connection;

class X11WindowPort final : public WindowPort {
public:
    // What the placements read the time from.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // How long a placement gives the window manager to carry out each of its steps before it
    // is given up.
    static constexpr std::chrono::milliseconds PLACE_WAIT{1000};

    // The windows of `display` (the DISPLAY variable's when null), or null when no X server
    // answers there.
    static std::unique_ptr<X11WindowPort> connect(const char* display = nullptr,
                                                  Clock clock = std::chrono::steady_clock::now);

    X11WindowPort(std::unique_ptr<X11Connection> connection, Clock clock);
    ~X11WindowPort() override;

    // Every client of the window manager's client list. Only visible windows that belong to no
    // other window carry their placement, monitor and DPI.
    std::vector<TopLevelWindow> top_level_windows() override;
    std::optional<TopLevelWindow> window(WindowId id) override;

    bool request_close(WindowId id) override;
    bool minimize(WindowId id) override;
    bool place(WindowId id, const Rect& frame, ShowState state) override;
    int placements_under_way() override;

    // The connection to the server.
    int event_descriptor() const override;
    // Reads the events that arrived and carries the placements on.
    void process_events() override;

private:
    struct Desktop;
    struct Placement;
    struct Size {
        int width = 0;
        int height = 0;
    };
    struct Margins {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Margins&) const = default;
    };
    // A placement under way: the step asked of the window manager last and what it is to show.
    struct PendingPlacement {
        enum class Step { Show, Unmaximize, Move, State, Done };
        Rect frame;
        ShowState state = ShowState::Normal;
        Step step = Step::Show;
        bool requested = false;     // the step was asked for and has not landed yet
        bool state_changed = false; // shown or un-maximised on the way
        bool moved_again = false;
        Margins extents;  // the frame extents the move was computed with
        Size client_size; // what the move asked for, kept to the size hints
        Size min_size;    // the client's size hints; a maximum of 0 is none
        Size max_size;
        Size slack; // the client's resize increment less one
        std::chrono::steady_clock::time_point deadline;
    };

    std::vector<TopLevelWindow> read_windows(const std::vector<std::uint32_t>& windows);
    Desktop read_desktop();
    std::optional<Placement> read_placement(std::uint32_t window);
    void set_maximized(std::uint32_t window, bool maximized);
    // Carries the window's placement on as far as the window manager has acted, without
    // waiting: checks the step asked for last and asks for the next one once it landed.
    void advance(std::uint32_t window, const std::optional<Placement>& now);
    void advance_all();
    void request_step(std::uint32_t window, PendingPlacement& pending, const Placement& now);
    // Asks the server for the window's configure and property events.
    void watch(std::uint32_t window);
    // Reads the events that arrived and carries the placements on; true, and the listing
    // forgotten, when there were any.
    bool drain_events();

    std::unique_ptr<X11Connection> x_;
    Clock clock_;
    ProcessId own_pid_;
    bool has_client_ids_ = false; // X-Resource 1.2: the pid of a window's client
    bool has_monitors_ = false;   // RandR 1.5: the monitors of the screen
    // X11 keeps no normal rectangle of a maximised window; this is the last normal frame seen
    // or placed for each window, which is all the restored rectangle there is to tell.
    std::unordered_map<std::uint32_t, Rect> normal_frames_;
    // The last listing, kept while no event says that anything changed: a layout restore lists
    // the windows several times a tick.
    std::optional<std::vector<TopLevelWindow>> listed_;
    std::unordered_set<std::uint32_t> watched_;
    std::unordered_map<std::uint32_t, std::string> monitor_names_;
    std::unordered_map<std::uint32_t, PendingPlacement> pending_;
};

} // namespace korvane::platform
