#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// One connection to an X server with the EWMH atoms interned, and the few ICCCM atoms that the
// EWMH helper library does not carry.
namespace korvane::platform {

// A reply of an xcb request, freed with free() as xcb hands them out.
template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> XcbReply<Reply> take_reply(Reply* reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

class X11Connection {
public:
    // The connection to `display` (the DISPLAY variable's when null), or null when no server
    // answers or the window manager's atoms cannot be interned.
    static std::unique_ptr<X11Connection> open(const char* display = nullptr);

    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_ewmh_connection_t& ewmh() { return ewmh_; }
    xcb_window_t root() const { return screen_->root; }
    const xcb_screen_t& screen() const { return *screen_; }
    int screen_number() const { return screen_number_; }

    xcb_atom_t wm_state() const { return wm_state_; }
    xcb_atom_t wm_change_state() const { return wm_change_state_; }
    xcb_atom_t wm_delete_window() const { return wm_delete_window_; }
    xcb_atom_t wm_protocols() const { return wm_protocols_; }

    // Whether this connection created the window (its id lies in our resource range).
    bool owns(xcb_window_t window) const;

    // The atom's name (Latin-1), or empty when the server does not know it.
    std::string atom_name(xcb_atom_t atom) const;

    // Sends a client message to the root window, as EWMH and ICCCM want requests to the window
    // manager sent.
    void send_to_window_manager(xcb_window_t window, xcb_atom_t type,
                                const std::array<std::uint32_t, 5>& data);

private:
    X11Connection(xcb_connection_t* connection, int screen_number);

    xcb_connection_t* connection_;
    int screen_number_;
    xcb_screen_t* screen_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmh_ready_ = false;
    xcb_atom_t wm_state_ = XCB_ATOM_NONE;
    xcb_atom_t wm_change_state_ = XCB_ATOM_NONE;
    xcb_atom_t wm_delete_window_ = XCB_ATOM_NONE;
    xcb_atom_t wm_protocols_ = XCB_ATOM_NONE;
};

} // namespace korvane::platform
