/*
 * Lists the top-level windows of an X11 desktop and places, minimises or closes them by asking the
 * window manager. Listings send their requests in a batch, collect the replies afterwards, and are
 * kept in listed_ until an event or a request made here drops them. A placement is a small state
 * machine in pending_: place() starts it, events read by drain_events() push it on, and one past
 * its deadline is dropped. The caller must therefore keep calling process_events() or
 * placements_under_way() until placements finish. normal_frames_ remembers unmaximised frames,
 * which X does not report for a maximised window.
 */
#include "platform/x11/x11_window_port.h"

#include "platform/x11/x11_connection.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unistd.h>

namespace korvane::platform {

namespace {

constexpr std::uint32_t ICCCM_ICONIC_STATE = 3;
constexpr int UNKNOWN_DPI = 96;

// Turns a corner and a size into edges, the right and bottom ones being exclusive: 300x200 at (10,
// 20) becomes {10, 20, 310, 220}.
Rect rect_at(int x, int y, int width, int height)
{
    return {x, y, x + width, y + height};
}

// The part of `a` that lies in `b`; an empty rectangle at the origin when they do not meet.
Rect intersected(const Rect& a, const Rect& b)
{
    // A monitor {0, 0, 1920, 1080} and a work area {0, 27, 3840, 1080} share {0, 27, 1920, 1080}.
    // Rectangles that merely touch give a width or height of 0 and count as not meeting.
    const Rect shared{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    return shared.width() > 0 && shared.height() > 0 ? shared : Rect{};
}

bool blank(std::string_view text)
{
    return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

std::string latin1_to_utf8(const char* text, std::size_t size)
{
    std::string utf8;
    utf8.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (code < 0x80) {
            utf8.push_back(char(code));
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9
            // gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            utf8.push_back(char(0xc0 | (code >> 6)));
            utf8.push_back(char(0x80 | (code & 0x3f)));
        }
    }
    return utf8;
}

bool contains_atom(const xcb_ewmh_get_atoms_reply_t& atoms, xcb_atom_t atom)
{
    return std::find(atoms.atoms, atoms.atoms + atoms.atoms_len, atom) !=
           atoms.atoms + atoms.atoms_len;
}

// The requests of one window's reading, sent together so that one round trip serves them all.
struct WindowCookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t net_name;
    xcb_get_property_cookie_t wm_name;
    xcb_get_property_cookie_t wm_class;
    xcb_get_property_cookie_t net_pid;
    xcb_get_property_cookie_t net_state;
    xcb_get_property_cookie_t wm_state;
    xcb_get_property_cookie_t extents;
    xcb_get_property_cookie_t type;
    xcb_get_property_cookie_t transient_for;
    // Empty when the server's X-Resource extension is missing or older than 1.2; pid_of() then has
    // _NET_WM_PID alone to go by.
    std::optional<xcb_res_query_client_ids_cookie_t> client_ids;
};

// `_NET_WM_NAME`, else `WM_NAME`, in UTF-8 and untrimmed.
std::string title_of(X11Connection& x, const WindowCookies& cookies)
{
    std::string title;
    xcb_ewmh_get_utf8_strings_reply_t net_name{};
    if (xcb_ewmh_get_wm_name_reply(&x.ewmh(), cookies.net_name, &net_name, nullptr) != 0) {
        title.assign(net_name.strings, net_name.strings_len);
        xcb_ewmh_get_utf8_strings_reply_wipe(&net_name);
    }
    xcb_icccm_get_text_property_reply_t wm_name{};
    // The WM_NAME reply is taken even when the first title is good, since a reply that nobody
    // collects stays queued in xcb.
    if (xcb_icccm_get_wm_name_reply(x.get(), cookies.wm_name, &wm_name, nullptr) != 0) {
        if (blank(title)) {
            // STRING is Latin-1; the other encodings in use today are UTF-8 or compatible.
            title = wm_name.encoding == XCB_ATOM_STRING
                        ? latin1_to_utf8(wm_name.name, wm_name.name_len)
                        : std::string(wm_name.name, wm_name.name_len);
        }
        xcb_icccm_get_text_property_reply_wipe(&wm_name);
    }
    // A title may carry its terminating NUL inside the property.
    while (!title.empty() && title.back() == '\0')
        title.pop_back();
    return title;
}

// The server's own record of the client's pid comes first, because _NET_WM_PID is merely what the
// client wrote there. 0 means that neither source names one.
ProcessId pid_of(X11Connection& x, const WindowCookies& cookies)
{
    ProcessId pid = 0;
    if (cookies.client_ids) {
        const auto reply =
            take_reply(xcb_res_query_client_ids_reply(x.get(), *cookies.client_ids, nullptr));
        if (reply) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0;
                 xcb_res_client_id_value_next(&it)) {
                // The value is read only if the entry is of the pid kind and holds at least one
                // word; otherwise there is nothing behind the pointer.
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
                    xcb_res_client_id_value_value_length(it.data) > 0)
                    pid = *xcb_res_client_id_value_value(it.data);
            }
        }
    }
    uint32_t net_pid = 0;
    // The reply call stands left of the pid test so that it runs, and takes its reply, even when
    // the pid is already known.
    if (xcb_ewmh_get_wm_pid_reply(&x.ewmh(), cookies.net_pid, &net_pid, nullptr) != 0 && pid == 0)
        pid = net_pid;
    return pid;
}

} // namespace

// What the screen offers the windows read in one pass: monitors and the work area.
struct X11WindowPort::Desktop {
    std::vector<Monitor> monitors;
    int dpi = UNKNOWN_DPI;
};

// A window's placement as place() follows it.
struct X11WindowPort::Placement {
    Rect client; // in root coordinates
    xcb_ewmh_get_extents_reply_t extents{};
    bool maximized_vertically = false;
    bool maximized_horizontally = false;
    bool fullscreen = false;
    bool iconic = false;

    Margins margins() const
    {
        return {int(extents.left), int(extents.top), int(extents.right), int(extents.bottom)};
    }
    // The outer rectangle, which is the client grown by its margins: client {101, 120, 901, 720}
    // with margins 1, 20, 1 and 5 gives {100, 100, 902, 725}.
    Rect frame() const
    {
        const Margins around = margins();
        return {client.left - around.left, client.top - around.top, client.right + around.right,
                client.bottom + around.bottom};
    }
    bool maximized() const { return maximized_vertically && maximized_horizontally; }
};

std::unique_ptr<X11WindowPort> X11WindowPort::connect(const char* display, Clock clock)
{
    auto connection = X11Connection::open(display);
    if (!connection)
        return nullptr;
    return std::make_unique<X11WindowPort>(std::move(connection), std::move(clock));
}

X11WindowPort::X11WindowPort(std::unique_ptr<X11Connection> connection, Clock clock)
    : x_(std::move(connection))
    , clock_(std::move(clock))
    , own_pid_(::getpid())
{
    xcb_connection_t* c = x_->get();
    // The root tells of frames coming, going and moving, and of the client list changing.
    const uint32_t root_mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x_->root(), XCB_CW_EVENT_MASK, &root_mask);
    xcb_flush(c);
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
    if (res != nullptr && res->present) {
        const auto version =
            take_reply(xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
        // The client id query came with X-Resource 1.2, hence the test on both numbers: 1.2 and
        // 2.0 pass, 1.1 does not. A failed version query leaves the feature off.
        has_client_ids_ = version && (version->server_major > 1 ||
                                      (version->server_major == 1 && version->server_minor >= 2));
    }
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr != nullptr && randr->present) {
        const auto version =
            take_reply(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        // RandR 1.5 brought the monitor list; with anything older read_desktop() treats the whole
        // screen as one monitor.
        has_monitors_ = version && (version->major_version > 1 ||
                                    (version->major_version == 1 && version->minor_version >= 5));
    }
}

X11WindowPort::~X11WindowPort() = default;

// Sends its queries before it waits for the first reply. The result holds at least one monitor,
// and read_windows() depends on that when it takes the first.
X11WindowPort::Desktop X11WindowPort::read_desktop()
{
    xcb_connection_t* c = x_->get();
    const xcb_screen_t& screen = x_->screen();
    Desktop desktop;
    // Pixels per inch from the server's millimetres: 2560 pixels over 597 mm is 2560 * 25.4 / 597
    // = 108.9, rounded to 109. A width of 0 mm would divide by zero, so it leaves the default.
    if (screen.width_in_millimeters > 0)
        desktop.dpi = int(std::lround(screen.width_in_pixels * 25.4 / screen.width_in_millimeters));

    const auto workarea_cookie = xcb_ewmh_get_workarea(&x_->ewmh(), x_->screen_number());
    const auto desktop_cookie = xcb_ewmh_get_current_desktop(&x_->ewmh(), x_->screen_number());
    std::optional<xcb_randr_get_monitors_cookie_t> monitors_cookie;
    if (has_monitors_)
        monitors_cookie = xcb_randr_get_monitors(c, x_->root(), 1);

    std::optional<Rect> work_area;
    uint32_t current = 0;
    if (xcb_ewmh_get_current_desktop_reply(&x_->ewmh(), desktop_cookie, &current, nullptr) == 0)
        current = 0;
    xcb_ewmh_get_workarea_reply_t workarea{};
    if (xcb_ewmh_get_workarea_reply(&x_->ewmh(), workarea_cookie, &workarea, nullptr) != 0) {
        if (workarea.workarea_len > 0) {
            // The work areas are listed by desktop. The index is held to the last entry, so
            // desktop 3 with a single area published uses entry 0.
            const xcb_ewmh_geometry_t& area =
                workarea.workarea[std::min<uint32_t>(current, workarea.workarea_len - 1)];
            work_area = rect_at(int(area.x), int(area.y), int(area.width), int(area.height));
        }
        xcb_ewmh_get_workarea_reply_wipe(&workarea);
    }

    // The lambda captures work_area by reference, so it must be settled before the first call.
    // Without one, a monitor's whole rectangle serves as its work area.
    auto add_monitor = [&](std::string name, const Rect& rect) {
        desktop.monitors.push_back(
            {std::move(name), rect, work_area ? intersected(rect, *work_area) : rect});
    };
    if (monitors_cookie) {
        const auto reply = take_reply(xcb_randr_get_monitors_reply(c, *monitors_cookie, nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
                 xcb_randr_monitor_info_next(&it)) {
                // Monitor names arrive as atoms, and looking one up costs a round trip, so they
                // are cached by atom; an atom keeps its name while this connection lasts.
                auto name = monitor_names_.find(it.data->name);
                if (name == monitor_names_.end()) {
                    const std::string latin1 = x_->atom_name(it.data->name);
                    name = monitor_names_
                               .emplace(it.data->name, latin1_to_utf8(latin1.data(), latin1.size()))
                               .first;
                }
                add_monitor(name->second,
                            rect_at(it.data->x, it.data->y, it.data->width, it.data->height));
            }
        }
    }
    // Without RandR monitors the screen is the one monitor, which has no name.
    if (desktop.monitors.empty())
        add_monitor({}, rect_at(0, 0, screen.width_in_pixels, screen.height_in_pixels));
    return desktop;
}

// Works in three stages: send the requests for all windows, read the desktop, then collect the
// replies in the same order. Windows that vanished in between are left out, so the result can be
// shorter than the input and must not be matched to it by index.
std::vector<TopLevelWindow> X11WindowPort::read_windows(const std::vector<std::uint32_t>& windows)
{
    xcb_connection_t* c = x_->get();
    xcb_ewmh_connection_t* ewmh = &x_->ewmh();
    std::vector<WindowCookies> cookies;
    cookies.reserve(windows.size());
    for (const xcb_window_t window : windows) {
        WindowCookies request{
            xcb_get_window_attributes(c, window),
            xcb_get_geometry(c, window),
            xcb_translate_coordinates(c, window, x_->root(), 0, 0),
            xcb_ewmh_get_wm_name(ewmh, window),
            xcb_icccm_get_wm_name(c, window),
            xcb_icccm_get_wm_class(c, window),
            xcb_ewmh_get_wm_pid(ewmh, window),
            xcb_ewmh_get_wm_state(ewmh, window),
            xcb_get_property(c, 0, window, x_->wm_state(), x_->wm_state(), 0, 2),
            xcb_ewmh_get_frame_extents(ewmh, window),
            xcb_ewmh_get_wm_window_type(ewmh, window),
            xcb_icccm_get_wm_transient_for(c, window),
            std::nullopt,
        };
        if (has_client_ids_) {
            const xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            request.client_ids = xcb_res_query_client_ids(c, 1, &wanted);
        }
        cookies.push_back(request);
    }
    const Desktop desktop = read_desktop();

    std::vector<TopLevelWindow> found;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const xcb_window_t window = windows[i];
        const WindowCookies& request = cookies[i];
        // Every reply is collected, also of a window that is skipped, so none is left behind.
        const auto attributes =
            take_reply(xcb_get_window_attributes_reply(c, request.attributes, nullptr));
        const auto geometry = take_reply(xcb_get_geometry_reply(c, request.geometry, nullptr));
        const auto origin = take_reply(xcb_translate_coordinates_reply(c, request.origin, nullptr));
        TopLevelWindow top;
        top.id = window;
        top.title = title_of(*x_, request);
        xcb_icccm_get_wm_class_reply_t wm_class{};
        if (xcb_icccm_get_wm_class_reply(c, request.wm_class, &wm_class, nullptr) != 0) {
            top.class_name = wm_class.class_name;
            xcb_icccm_get_wm_class_reply_wipe(&wm_class);
        }
        top.pid = pid_of(*x_, request);
        Placement placement;
        xcb_ewmh_get_atoms_reply_t state{};
        bool hidden = false;
        if (xcb_ewmh_get_wm_state_reply(ewmh, request.net_state, &state, nullptr) != 0) {
            placement.maximized_vertically =
                contains_atom(state, ewmh->_NET_WM_STATE_MAXIMIZED_VERT);
            placement.maximized_horizontally =
                contains_atom(state, ewmh->_NET_WM_STATE_MAXIMIZED_HORZ);
            hidden = contains_atom(state, ewmh->_NET_WM_STATE_HIDDEN);
            xcb_ewmh_get_atoms_reply_wipe(&state);
        }
        // WM_STATE holds the state in its first 32-bit word. The length is counted in bytes, so at
        // least 4 must be there before the word is read.
        const auto wm_state = take_reply(xcb_get_property_reply(c, request.wm_state, nullptr));
        placement.iconic = wm_state && xcb_get_property_value_length(wm_state.get()) >= 4 &&
                           *static_cast<const std::uint32_t*>(
                               xcb_get_property_value(wm_state.get())) == ICCCM_ICONIC_STATE;
        if (xcb_ewmh_get_frame_extents_reply(ewmh, request.extents, &placement.extents, nullptr) ==
            0)
            placement.extents = {};
        xcb_ewmh_get_atoms_reply_t type{};
        // A window without a type, or with an empty type list, counts as ordinary. One that lists
        // several types needs only NORMAL or DIALOG among them.
        bool ordinary = true;
        if (xcb_ewmh_get_wm_window_type_reply(ewmh, request.type, &type, nullptr) != 0) {
            ordinary = type.atoms_len == 0 ||
                       contains_atom(type, ewmh->_NET_WM_WINDOW_TYPE_NORMAL) ||
                       contains_atom(type, ewmh->_NET_WM_WINDOW_TYPE_DIALOG);
            xcb_ewmh_get_atoms_reply_wipe(&type);
        }
        xcb_window_t owner = XCB_WINDOW_NONE;
        if (xcb_icccm_get_wm_transient_for_reply(c, request.transient_for, &owner, nullptr) == 0)
            owner = XCB_WINDOW_NONE;

        if (!attributes)
            continue; // gone meanwhile
        // Visible: mapped, or minimised by the window manager. Owned: a transient of another
        // window, or a part of the desktop (a dock, a menu, a panel).
        top.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE || placement.iconic || hidden;
        top.owned = !ordinary || owner != XCB_WINDOW_NONE;
        // The id test catches windows made on this connection, the pid test those that the same
        // process made on another. A pid of 0 is unknown and matches nothing.
        top.own = x_->owns(window) || (top.pid != 0 && top.pid == own_pid_);
        // Such a window is still returned, but its rectangles, monitor and show state are not
        // filled in.
        if (!top.visible || top.owned) {
            found.push_back(std::move(top));
            continue;
        }

        // Minimised wins over maximised, since a maximised window that was then minimised can
        // carry both states.
        if (placement.iconic || hidden)
            top.show_state = ShowState::Minimized;
        else if (placement.maximized())
            top.show_state = ShowState::Maximized;
        // The geometry gives the size, but its position is relative to the parent, often the
        // window manager's frame; the translated origin gives the root coordinates.
        if (geometry && origin) {
            placement.client =
                rect_at(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
            const Rect frame = placement.frame();
            top.current_rect = frame;
            top.normal_rect = frame;
            // A maximised window takes as its normal rectangle the last frame remembered for it.
            // One never seen unmaximised keeps its maximised frame as the normal one.
            if (!placement.maximized())
                normal_frames_[window] = frame;
            else if (const auto remembered = normal_frames_.find(window);
                     remembered != normal_frames_.end())
                top.normal_rect = remembered->second;
        }
        // The monitor holding most of the window; the first when it is on none.
        const Rect frame = top.current_rect.value_or(Rect{});
        const Monitor* best = &desktop.monitors.front();
        std::int64_t best_area = -1;
        for (const Monitor& monitor : desktop.monitors) {
            const Rect shared = intersected(monitor.monitor, frame);
            // The area is 64-bit because the product of two int sides can overflow. The strict
            // comparison keeps the earlier monitor on a tie.
            const std::int64_t area = std::int64_t(shared.width()) * shared.height();
            if (area > best_area) {
                best = &monitor;
                best_area = area;
            }
        }
        top.monitor = *best;
        top.dpi = desktop.dpi;
        found.push_back(std::move(top));
    }
    return found;
}

std::vector<TopLevelWindow> X11WindowPort::top_level_windows()
{
    // Any event since the last listing (a window came, went, moved or changed a property, or
    // the client list changed) means it may be out of date.
    drain_events();
    if (xcb_connection_has_error(x_->get()) != 0) {
        listed_.reset();
        return {}; // the server is gone
    }
    if (listed_)
        return *listed_;
    xcb_ewmh_get_windows_reply_t clients{};
    const auto cookie = xcb_ewmh_get_client_list(&x_->ewmh(), x_->screen_number());
    if (xcb_ewmh_get_client_list_reply(&x_->ewmh(), cookie, &clients, nullptr) == 0)
        return {}; // no EWMH window manager: no managed windows to tell
    const std::vector<std::uint32_t> windows(clients.windows,
                                             clients.windows + clients.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&clients);
    // Forget the windows that are gone.
    const std::unordered_set<std::uint32_t> current(windows.begin(), windows.end());
    std::erase_if(normal_frames_, [&](const auto& item) { return !current.count(item.first); });
    // A forgotten window that comes back to the list is watched afresh, as watch() skips the ids
    // in this set.
    std::erase_if(watched_, [&](std::uint32_t window) { return !current.count(window); });
    // Watched before they are read: a change after the reading sends an event.
    for (const std::uint32_t window : windows)
        watch(window);
    std::vector<TopLevelWindow> found = read_windows(windows);
    // A change during the reading may or may not be in it: such a listing is not kept.
    if (!drain_events())
        listed_ = found;
    return found;
}

// Reads the window directly, past the kept listing. An empty result means that its attributes
// could not be read, and the window is taken as gone.
std::optional<TopLevelWindow> X11WindowPort::window(WindowId id)
{
    std::vector<TopLevelWindow> found = read_windows({std::uint32_t(id)});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

// True means that the request was sent, not that the window closed: the client may ask the user
// first or refuse.
bool X11WindowPort::request_close(WindowId id)
{
    listed_.reset();
    xcb_connection_t* c = x_->get();
    const auto window = xcb_window_t(id);
    xcb_icccm_get_wm_protocols_reply_t protocols{};
    if (xcb_icccm_get_wm_protocols_reply(
            c, xcb_icccm_get_wm_protocols(c, window, x_->wm_protocols()), &protocols, nullptr) == 0)
        return false;
    const bool polite = std::find(protocols.atoms, protocols.atoms + protocols.atoms_len,
                                  x_->wm_delete_window()) != protocols.atoms + protocols.atoms_len;
    xcb_icccm_get_wm_protocols_reply_wipe(&protocols);
    // A client without WM_DELETE_WINDOW could only be killed: it is left alone.
    if (!polite)
        return false;
    xcb_ewmh_request_close_window(&x_->ewmh(), x_->screen_number(), window, XCB_CURRENT_TIME,
                                  XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_flush(c);
    return true;
}

bool X11WindowPort::minimize(WindowId id)
{
    listed_.reset();
    xcb_connection_t* c = x_->get();
    const auto window = xcb_window_t(id);
    // The attributes are fetched just to learn whether the window exists, since the message to the
    // window manager brings no answer. True again means only that it was sent.
    const auto attributes = take_reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes)
        return false;
    x_->send_to_window_manager(window, x_->wm_change_state(), {ICCCM_ICONIC_STATE, 0, 0, 0, 0});
    return true;
}

int X11WindowPort::event_descriptor() const
{
    return xcb_get_file_descriptor(x_->get());
}

void X11WindowPort::process_events()
{
    drain_events();
}

// Reads what advance() needs to know of one window, including the fullscreen state, which a
// listing does not look at. None means that the geometry or the origin could not be read.
std::optional<X11WindowPort::Placement> X11WindowPort::read_placement(std::uint32_t window)
{
    xcb_connection_t* c = x_->get();
    xcb_ewmh_connection_t* ewmh = &x_->ewmh();
    const auto geometry_cookie = xcb_get_geometry(c, window);
    const auto origin_cookie = xcb_translate_coordinates(c, window, x_->root(), 0, 0);
    const auto state_cookie = xcb_ewmh_get_wm_state(ewmh, window);
    const auto wm_state_cookie =
        xcb_get_property(c, 0, window, x_->wm_state(), x_->wm_state(), 0, 2);
    const auto extents_cookie = xcb_ewmh_get_frame_extents(ewmh, window);

    const auto geometry = take_reply(xcb_get_geometry_reply(c, geometry_cookie, nullptr));
    const auto origin = take_reply(xcb_translate_coordinates_reply(c, origin_cookie, nullptr));
    Placement placement;
    xcb_ewmh_get_atoms_reply_t state{};
    if (xcb_ewmh_get_wm_state_reply(ewmh, state_cookie, &state, nullptr) != 0) {
        placement.maximized_vertically = contains_atom(state, ewmh->_NET_WM_STATE_MAXIMIZED_VERT);
        placement.maximized_horizontally = contains_atom(state, ewmh->_NET_WM_STATE_MAXIMIZED_HORZ);
        placement.fullscreen = contains_atom(state, ewmh->_NET_WM_STATE_FULLSCREEN);
        placement.iconic = contains_atom(state, ewmh->_NET_WM_STATE_HIDDEN);
        xcb_ewmh_get_atoms_reply_wipe(&state);
    }
    const auto wm_state = take_reply(xcb_get_property_reply(c, wm_state_cookie, nullptr));
    // When WM_STATE is there it overrides the HIDDEN state read above: a window marked hidden
    // whose WM_STATE is normal is not iconic.
    if (wm_state && xcb_get_property_value_length(wm_state.get()) >= 4)
        placement.iconic = *static_cast<const std::uint32_t*>(
                               xcb_get_property_value(wm_state.get())) == ICCCM_ICONIC_STATE;
    if (xcb_ewmh_get_frame_extents_reply(ewmh, extents_cookie, &placement.extents, nullptr) == 0)
        placement.extents = {};
    if (!geometry || !origin)
        return std::nullopt;
    placement.client = rect_at(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    return placement;
}

void X11WindowPort::watch(std::uint32_t window)
{
    // Events are selected once per window; the insertion fails for an id that is already in the
    // set.
    if (!watched_.insert(window).second)
        return;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x_->get(), window, XCB_CW_EVENT_MASK, &mask);
}

// Returns whether any event came, which top_level_windows() uses to decide whether a fresh listing
// may be kept.
bool X11WindowPort::drain_events()
{
    bool any = false;
    for (;;) {
        bool arrived = false;
        // Bit 7 of the response type marks events sent by another client and is masked out below:
        // 145 & 0x7f is 17, DestroyNotify. xcb hands each event over to the caller to free.
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_->get())) {
            // The server hands out a destroyed window's id again: what is known of it must go.
            if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
                const xcb_window_t gone =
                    reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
                watched_.erase(gone);
                normal_frames_.erase(gone);
                pending_.erase(gone);
            }
            std::free(event);
            arrived = true;
        }
        if (!arrived)
            break;
        any = true;
        listed_.reset();
        // The window manager has done something: the placements under way may go on. Their
        // readings can queue further events, which the next round reads.
        advance_all();
    }
    return any;
}

void X11WindowPort::set_maximized(std::uint32_t window, bool maximized)
{
    xcb_ewmh_connection_t* ewmh = &x_->ewmh();
    xcb_ewmh_request_change_wm_state(ewmh, x_->screen_number(), window,
                                     maximized ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                     ewmh->_NET_WM_STATE_MAXIMIZED_VERT,
                                     ewmh->_NET_WM_STATE_MAXIMIZED_HORZ,
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    // advance() counts a window as unmaximised only when fullscreen is gone too. A state message
    // names at most two states, hence the second one.
    if (!maximized) {
        xcb_ewmh_request_change_wm_state(ewmh, x_->screen_number(), window,
                                         XCB_EWMH_WM_STATE_REMOVE, ewmh->_NET_WM_STATE_FULLSCREEN,
                                         XCB_ATOM_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    }
    xcb_flush(x_->get());
}

// Starts a placement without waiting for it to land. True means that it is under way or already
// done, false that the window could not be read. The frame is the outer one, borders included.
bool X11WindowPort::place(WindowId id, const Rect& frame, ShowState state)
{
    listed_.reset();
    const auto window = std::uint32_t(id);
    const auto existing = pending_.find(window);
    // The same target again keeps the step and deadline reached so far, so a repeated call does
    // not restart the placement. A different target replaces it and begins at the first step.
    if (existing != pending_.end() && existing->second.frame == frame &&
        existing->second.state == state)
        return true; // already under way
    pending_.erase(window);

    xcb_connection_t* c = x_->get();
    const auto hints_cookie = xcb_icccm_get_wm_normal_hints(c, window);
    const auto now = read_placement(window);
    xcb_size_hints_t hints{};
    if (xcb_icccm_get_wm_normal_hints_reply(c, hints_cookie, &hints, nullptr) == 0)
        hints.flags = 0;
    if (!now)
        return false;

    // The window manager keeps a client to its size hints: sizes between the minimum and the
    // maximum, in steps of the resize increment (terminals step by character cells).
    PendingPlacement pending;
    pending.frame = frame;
    pending.state = state;
    if ((hints.flags & XCB_ICCCM_SIZE_HINT_P_MIN_SIZE) != 0)
        pending.min_size = {hints.min_width, hints.min_height};
    if ((hints.flags & XCB_ICCCM_SIZE_HINT_P_MAX_SIZE) != 0)
        pending.max_size = {hints.max_width, hints.max_height};
    // An increment of n can leave the client up to n - 1 pixels from the size asked for: a
    // terminal with cells 10 wide and 20 high gets a slack of 9 by 19. Increments of 0 or 1 give
    // none.
    if ((hints.flags & XCB_ICCCM_SIZE_HINT_P_RESIZE_INC) != 0)
        pending.slack = {std::max(0, int(hints.width_inc) - 1),
                         std::max(0, int(hints.height_inc) - 1)};
    pending_.emplace(window, pending);
    // Watched before the first request, so the window manager's reaction arrives as an event that
    // carries the placement on.
    watch(window);
    advance(window, now);
    xcb_flush(c);
    return true;
}

// A result of 0 says that nothing is waiting, not that everything landed: placements given up
// leave the count just like those that succeeded.
int X11WindowPort::placements_under_way()
{
    drain_events();
    advance_all(); // also gives up what has run out of time without any event
    return int(pending_.size());
}

void X11WindowPort::advance_all()
{
    if (pending_.empty())
        return;
    // All readings asked for before any is read: one round trip for every placement.
    std::vector<std::uint32_t> windows;
    // The ids are copied because advance() erases finished entries, which would upset a loop over
    // pending_ itself.
    for (const auto& [window, pending] : pending_)
        windows.push_back(window);
    std::vector<std::optional<Placement>> readings;
    for (const std::uint32_t window : windows)
        readings.push_back(read_placement(window));
    for (std::size_t i = 0; i < windows.size(); ++i)
        advance(windows[i], readings[i]);
    xcb_flush(x_->get());
}

// Takes one placement as far as a single reading allows. If a request is out, it checks whether
// that landed; then it passes over steps that need nothing and sends the next one that does. A
// maximised window to be placed as normal goes like this: Show is skipped and Unmaximize
// requested; a later reading leads to Move; after that lands, State is skipped and the entry
// erased at Done.
void X11WindowPort::advance(std::uint32_t window, const std::optional<Placement>& now)
{
    using Step = PendingPlacement::Step;
    const auto it = pending_.find(window);
    if (it == pending_.end())
        return;
    PendingPlacement& pending = it->second;
    if (!now) {
        pending_.erase(it); // gone
        return;
    }
    const bool unmaximized =
        !now->maximized_vertically && !now->maximized_horizontally && !now->fullscreen;
    // Whether the step's request has taken effect. Move compares the corner exactly but the size
    // within the slack: where 805 wide was expected in steps of 10, a client of 800 differs by 5,
    // within 9, and counts as landed.
    auto landed = [&] {
        switch (pending.step) {
        case Step::Show:
            return !now->iconic;
        case Step::Unmaximize:
            return unmaximized;
        case Step::Move: {
            const Rect frame = now->frame();
            return frame.left == pending.frame.left && frame.top == pending.frame.top &&
                   std::abs(now->client.width() - pending.client_size.width) <=
                       pending.slack.width &&
                   std::abs(now->client.height() - pending.client_size.height) <=
                       pending.slack.height;
        }
        case Step::State:
            // A normal target never requests this step, as needed() refuses it, so anything but
            // Maximized here means Minimized.
            return pending.state == ShowState::Maximized ? now->maximized() : now->iconic;
        case Step::Done:
            break;
        }
        return true;
    };
    // Whether the step has anything to do before a request is made. Move demands the exact frame
    // here, without slack, so a window a few pixels off is still asked to move.
    auto needed = [&] {
        switch (pending.step) {
        case Step::Show:
            return now->iconic && pending.state != ShowState::Minimized;
        case Step::Unmaximize:
            return !unmaximized;
        case Step::Move:
            return now->frame() != pending.frame;
        case Step::State:
            return pending.state == ShowState::Maximized   ? !now->maximized()
                   : pending.state == ShowState::Minimized ? !now->iconic
                                                           : false;
        case Step::Done:
            break;
        }
        return false;
    };

    for (;;) {
        if (pending.requested) {
            // A step that has not landed waits for a later reading. Past the deadline the whole
            // placement is dropped, including the steps still to come.
            if (!landed()) {
                if (clock_() >= pending.deadline)
                    pending_.erase(it); // given up
                return;
            }
            pending.requested = false;
            // The frame extents can change with the state just left (a maximised frame drops
            // its borders) and the window manager may publish them late: one more move
            // corrects that.
            if (pending.step == Step::Move && !pending.moved_again &&
                now->margins() != pending.extents) {
                // The flag allows this once, or margins that keep changing would repeat the move
                // without end. Asked with no margins, an 800x600 frame requests an 800x600 client;
                // with a 20-pixel title bar published later, the second request asks for a height
                // of 580.
                pending.moved_again = true;
                request_step(window, pending, *now);
                return;
            }
            // The wanted frame is noted before a maximise may follow, so that later listings have
            // a normal rectangle for the window.
            if (pending.step == Step::Move)
                normal_frames_[window] = pending.frame;
            // The cast counts on the Step values being consecutive, in the order of the work and
            // ending in Done.
            pending.step = Step(int(pending.step) + 1);
        }
        if (pending.step == Step::Done) {
            pending_.erase(it);
            return;
        }
        if (needed()) {
            request_step(window, pending, *now);
            return;
        }
        if (pending.step == Step::Move)
            normal_frames_[window] = pending.frame;
        pending.step = Step(int(pending.step) + 1);
    }
}

void X11WindowPort::request_step(std::uint32_t window, PendingPlacement& pending,
                                 const Placement& now)
{
    using Step = PendingPlacement::Step;

    // Each request starts its own waiting time, so a placement of several steps may take longer
    // than PLACE_WAIT in all.
    pending.requested = true;
    pending.deadline = clock_() + PLACE_WAIT;
    switch (pending.step) {
    case Step::Show:
        // Mapping an iconic window asks the window manager to show it again.
        pending.state_changed = true;
        xcb_map_window(x_->get(), window);
        break;
    case Step::Unmaximize:
        // The flag stays set for the rest of the placement, so that the Move step sends its extra
        // request.
        pending.state_changed = true;
        set_maximized(window, false);
        break;
    case Step::Move: {
        const Margins extents = now.margins();
        pending.extents = extents;
        // The message carries the client's size, so the margins come off: a frame of 800x600 with
        // margins 1, 20, 1 and 5 asks for 798x575. The floor of 1 is there because an X window
        // cannot have a size of 0.
        const int width = std::max(1, pending.frame.width() - (extents.left + extents.right));
        const int height = std::max(1, pending.frame.height() - (extents.top + extents.bottom));
        // The request carries the unclamped size, while landed() compares with this clamped one,
        // the size the window manager should settle on. With a minimum width of 820, the 798 above
        // is expected back as 820.
        Size expected{std::max(width, pending.min_size.width),
                      std::max(height, pending.min_size.height)};
        if (pending.max_size.width > 0)
            expected.width = std::min(expected.width, pending.max_size.width);
        if (pending.max_size.height > 0)
            expected.height = std::min(expected.height, pending.max_size.height);
        pending.client_size = expected;
        // North-west gravity: the position is the frame's own corner, whatever the client's
        // border (static gravity would put the client's border there, xterm's among them).
        auto request = [&](int x, int y) {
            // Negative positions, on a monitor left of or above the origin, survive the unsigned
            // cast: -5 travels as 4294967291, the same 32 bits as the signed number.
            xcb_ewmh_request_moveresize_window(
                &x_->ewmh(), x_->screen_number(), window, XCB_GRAVITY_NORTH_WEST,
                XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                xcb_ewmh_moveresize_window_opt_flags_t(
                    XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y |
                    XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT),
                uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height));
        };
        // Right after a state change a window manager's idea of the geometry can differ from
        // the window's (openbox, back from maximised, with the maximised frame's extents), and
        // a request equal to that idea is dropped: a step beside the target first makes the
        // request a change.
        if (pending.state_changed)
            request(pending.frame.left + 1, pending.frame.top + 1);
        request(pending.frame.left, pending.frame.top);
        break;
    }
    case Step::State:
        if (pending.state == ShowState::Maximized)
            set_maximized(window, true);
        else
            x_->send_to_window_manager(window, x_->wm_change_state(),
                                       {ICCCM_ICONIC_STATE, 0, 0, 0, 0});
        break;
    case Step::Done:
        break;
    }
    // xcb buffers requests; without the flush one could sit there while its deadline runs.
    xcb_flush(x_->get());
}

} // namespace korvane::platform
