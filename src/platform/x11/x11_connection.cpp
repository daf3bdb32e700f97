/*
 * Opens a connection to an X server and prepares the atoms that window handling needs. open() is
 * the way in: it connects, finds the screen, interns the EWMH atoms and then the ICCCM ones, and
 * answers null when one of these steps fails. The destructor looks at ewmh_ready_ to know whether
 * there are EWMH atoms to release. The other methods turn xcb requests into direct calls, waiting
 * for a reply where there is one and flushing where there is none.
 */
#include "platform/x11/x11_connection.h"

#include <cstring>

namespace korvane::platform {

namespace {

xcb_screen_t* screen_of(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The iterator only steps forward, so the number counts down to 0: screen 1 is found on the
    // second pass. A number past the last screen gives null.
    for (; it.rem > 0; --number, xcb_screen_next(&it)) {
        if (number == 0)
            return it.data;
    }
    return nullptr;
}

xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
    const auto reply = take_reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

std::unique_ptr<X11Connection> X11Connection::open(const char* display)
{
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(display, &screen_number);
    // xcb_connect() returns an object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // From here on the object owns the connection, so the early returns below close it through the
    // destructor.
    std::unique_ptr<X11Connection> made(new X11Connection(connection, screen_number));
    made->screen_ = screen_of(connection, screen_number);
    if (made->screen_ == nullptr)
        return nullptr;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &made->ewmh_);
    if (xcb_ewmh_init_atoms_replies(&made->ewmh_, cookies, nullptr) == 0)
        return nullptr;
    made->ewmh_ready_ = true;
    made->wm_state_ = intern(connection, "WM_STATE");
    made->wm_change_state_ = intern(connection, "WM_CHANGE_STATE");
    made->wm_delete_window_ = intern(connection, "WM_DELETE_WINDOW");
    made->wm_protocols_ = intern(connection, "WM_PROTOCOLS");
    if (made->wm_state_ == XCB_ATOM_NONE || made->wm_change_state_ == XCB_ATOM_NONE ||
        made->wm_delete_window_ == XCB_ATOM_NONE || made->wm_protocols_ == XCB_ATOM_NONE)
        return nullptr;
    return made;
}

X11Connection::X11Connection(xcb_connection_t* connection, int screen_number)
    : connection_(connection)
    , screen_number_(screen_number)
{
}

X11Connection::~X11Connection()
{
    if (ewmh_ready_)
        xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(connection_);
}

bool X11Connection::owns(xcb_window_t window) const
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // Clearing the mask bits leaves the client's base: with base 0x02a00000 and mask 0x001fffff,
    // window 0x02a00007 is ours and 0x02c00007 is not.
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

std::string X11Connection::atom_name(xcb_atom_t atom) const
{
    const auto reply = take_reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply)
        return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       std::size_t(xcb_get_atom_name_name_length(reply.get())));
}

void X11Connection::send_to_window_manager(xcb_window_t window, xcb_atom_t type,
                                           const std::array<std::uint32_t, 5>& data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (std::size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(connection_, 0, root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

} // namespace korvane::platform
