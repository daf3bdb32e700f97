/*
 * Reads and steers the windows of an X11 desktop through XCB, with EWMH and ICCCM properties as
 * the source and requests to the window manager as the means. A listing sends the requests for its
 * windows in a batch, turns the replies into records and is kept until an event arrives or one of
 * the requests made here drops it. Events come in through drain_events(), which discards the kept
 * listing, forgets destroyed windows and pushes pending placements on. A placement is a small
 * state machine: place() starts it, each later reading of the window goes through advance(), and
 * request_step() sends the next request once the last one has taken effect or was not needed. The
 * caches for processes, normal frames and watched windows are keyed by window id and must be
 * cleaned together, because the server reuses ids.
 */
#include "window_management/x11/x11_window_system.h"

#include "core/logging.h"
#include "window_management/x11/proc_processes.h"
#include "window_management/x11/x11_connection.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <unordered_set>

namespace korvane {

namespace {

// Serves in both directions: the first word of a WM_STATE property that means iconic, and the
// payload of the WM_CHANGE_STATE message that asks for it.
constexpr quint32 ICCCM_ICONIC_STATE = 3;
// Used when the screen reports no physical width, from which no resolution can be worked out.
constexpr int UNKNOWN_DPI = 96;

logging::Logger& logger()
{
    return logging::get_logger(QStringLiteral("kva.window_manager"));
}

// Right and bottom are exclusive, one past what QRect::right() and bottom() give: QRect(10, 20,
// 100, 50) becomes {10, 20, 110, 70}.
EdgeRect edges(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// The inverse of edges(): {10, 20, 110, 70} gives back a 100 by 50 rectangle at (10, 20). Reversed
// edges give a size of 0, not a negative one, so an area computed from the result stays at 0 or
// above.
QRect from_edges(const EdgeRect& rect)
{
    return QRect(rect[0], rect[1], std::max(0, rect[2] - rect[0]), std::max(0, rect[3] - rect[1]));
}

// An empty list gives false, since the search then returns the end pointer at once.
bool contains_atom(const xcb_ewmh_get_atoms_reply_t& atoms, xcb_atom_t atom)
{
    return std::find(atoms.atoms, atoms.atoms + atoms.atoms_len, atom) !=
           atoms.atoms + atoms.atoms_len;
}

// The requests of one window's reading, sent together so that one round trip serves them all.
struct WindowCookies {
    // read_windows() fills these by position, so the order of the fields must match its
    // initialiser; several share one cookie type, and a swap among those would compile and mix up
    // the replies.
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
    // Has a value only when the X-Resource extension can tell client ids; pid_of() then has this
    // second source to ask.
    std::optional<xcb_res_query_client_ids_cookie_t> client_ids;
};

// _NET_WM_NAME, which is UTF-8 by definition, wins; WM_NAME fills in only when the first is
// missing or blank. The wipe calls free the replies, which is fine because QString has copied the
// text by then.
QString title_of(X11Connection& x, const WindowCookies& cookies)
{
    QString title;
    xcb_ewmh_get_utf8_strings_reply_t net_name{};
    if (xcb_ewmh_get_wm_name_reply(&x.ewmh(), cookies.net_name, &net_name, nullptr) != 0) {
        title = QString::fromUtf8(net_name.strings, net_name.strings_len);
        xcb_ewmh_get_utf8_strings_reply_wipe(&net_name);
    }
    // Fetched even when a title is already known: a reply that nobody collects would stay queued
    // in the connection.
    xcb_icccm_get_text_property_reply_t wm_name{};
    if (xcb_icccm_get_wm_name_reply(x.get(), cookies.wm_name, &wm_name, nullptr) != 0) {
        if (title.trimmed().isEmpty()) {
            // STRING is Latin-1; the other encodings in use today are UTF-8 or compatible.
            title = wm_name.encoding == XCB_ATOM_STRING
                        ? QString::fromLatin1(wm_name.name, wm_name.name_len)
                        : QString::fromUtf8(wm_name.name, wm_name.name_len);
        }
        xcb_icccm_get_text_property_reply_wipe(&wm_name);
    }
    // A title may carry its terminating NUL inside the property.
    while (title.endsWith(QChar(0)))
        title.chop(1);
    // A title of blanks alone ends up empty here, and read_windows() leaves out windows with an
    // empty title.
    return title.trimmed();
}

// The server's own knowledge of the client's pid comes first; _NET_WM_PID, which the client sets
// by itself, counts only when the server gave none. The result is 0 when neither source answers.
qint64 pid_of(X11Connection& x, const WindowCookies& cookies)
{
    qint64 pid = 0;
    if (cookies.client_ids) {
        const auto reply =
            take_reply(xcb_res_query_client_ids_reply(x.get(), *cookies.client_ids, nullptr));
        if (reply) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0;
                 xcb_res_client_id_value_next(&it)) {
                // The value list of an entry can be empty, so its length is checked before the
                // first word is read.
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
                    xcb_res_client_id_value_value_length(it.data) > 0)
                    pid = *xcb_res_client_id_value_value(it.data);
            }
        }
    }
    uint32_t net_pid = 0;
    // The reply call stands first in the condition on purpose: with the pid test in front,
    // short-circuiting would leave the reply uncollected whenever the pid is already known.
    if (xcb_ewmh_get_wm_pid_reply(&x.ewmh(), cookies.net_pid, &net_pid, nullptr) != 0 && pid == 0)
        pid = net_pid;
    return pid;
}

// The process as far as it can be read; a pid of 0 (unknown) or a process that cannot be read
// gives empty names.
ProcessEntry known_process(proc::ProcessReader& reader, qint64 pid)
{
    std::optional<ProcessEntry> entry = pid > 0 ? reader.process(pid) : std::nullopt;
    if (!entry) {
        entry.emplace();
        // The empty entry still carries the pid asked for. read_windows() compares it with the
        // window's pid, so an unreadable process is remembered as such and not read again on each
        // listing.
        entry->pid = pid;
    }
    return *entry;
}

} // namespace

// What the screen offers the windows read in one pass: monitors and the work area.
struct X11WindowSystem::Desktop {
    // Holds at least one monitor after read_desktop(); read_windows() relies on that when it takes
    // the first as its default.
    std::vector<MonitorInfo> monitors;
    // One value for the whole screen, not one per monitor.
    int dpi = UNKNOWN_DPI;
};

// A window's placement as place() follows it.
struct X11WindowSystem::Placement {
    // The client area without the window manager's borders; frame() adds them.
    QRect client; // in root coordinates
    xcb_ewmh_get_extents_reply_t extents{};
    bool maximized_vertically = false;
    bool maximized_horizontally = false;
    bool fullscreen = false;
    bool iconic = false;

    // A client of 800 by 600 at (102, 124) with extents of 2 left, 2 right, 24 top and 2 bottom
    // gives a frame of 804 by 626 at (100, 100).
    QRect frame() const
    {
        return client.adjusted(-int(extents.left), -int(extents.top), int(extents.right),
                               int(extents.bottom));
    }
    // A window stretched in one direction only does not count as maximised.
    bool maximized() const { return maximized_vertically && maximized_horizontally; }
};

// Gives null when the display cannot be opened, so a constructed object starts with a connection.
std::unique_ptr<X11WindowSystem> X11WindowSystem::connect(const char* display)
{
    auto connection = X11Connection::open(display);
    if (!connection)
        return nullptr;
    return std::make_unique<X11WindowSystem>(std::move(connection));
}

X11WindowSystem::X11WindowSystem(std::unique_ptr<X11Connection> connection)
    : x_(std::move(connection))
    , own_pid_(::getpid())
{
    xcb_connection_t* c = x_->get();
    // The root tells of frames coming, going and moving, and of the client list changing.
    const uint32_t root_mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // These events are what makes the kept listing safe to reuse: without them drain_events()
    // would see nothing when a window appears or the client list changes.
    xcb_change_window_attributes(c, x_->root(), XCB_CW_EVENT_MASK, &root_mask);
    // XCB buffers requests; without the flush the selection would wait for some later request to
    // carry it to the server.
    xcb_flush(c);
    // Events are read as they come while the event loop runs, so that they never pile up in
    // the server between two uses of the desktop.
    events_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    // The lambda holds this object, which owns the notifier, so the connection ends with it.
    QObject::connect(events_.get(), &QSocketNotifier::activated, [this] { drain_events(); });
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
    if (res != nullptr && res->present) {
        const auto version =
            take_reply(xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
        // QueryClientIds came with X-Resource 1.2. Both numbers are compared so that a 2.0 passes
        // although its minor number is below 2.
        has_client_ids_ = version && (version->server_major > 1 ||
                                      (version->server_major == 1 && version->server_minor >= 2));
    }
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr != nullptr && randr->present) {
        const auto version =
            take_reply(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        // GetMonitors needs RandR 1.5; with less, read_desktop() treats the whole screen as a
        // single monitor.
        has_monitors_ = version && (version->major_version > 1 ||
                                    (version->major_version == 1 && version->minor_version >= 5));
    }
}

X11WindowSystem::~X11WindowSystem() = default;

// Sends its requests first and collects the replies afterwards, so they share a round trip. Each
// answer has a fallback: no current desktop means desktop 0, no work area means the full monitor,
// and no monitor list means the screen.
X11WindowSystem::Desktop X11WindowSystem::read_desktop()
{
    xcb_connection_t* c = x_->get();
    const xcb_screen_t& screen = x_->screen();
    Desktop desktop;
    // 1920 pixels over 508 mm give 1920 * 25.4 / 508 = 96. The test also keeps a width of 0 mm out
    // of the division.
    if (screen.width_in_millimeters > 0)
        desktop.dpi = int(std::lround(screen.width_in_pixels * 25.4 / screen.width_in_millimeters));

    const auto workarea_cookie = xcb_ewmh_get_workarea(&x_->ewmh(), x_->screen_number());
    const auto desktop_cookie = xcb_ewmh_get_current_desktop(&x_->ewmh(), x_->screen_number());
    std::optional<xcb_randr_get_monitors_cookie_t> monitors_cookie;
    if (has_monitors_)
        monitors_cookie = xcb_randr_get_monitors(c, x_->root(), 1);

    std::optional<QRect> work_area;
    uint32_t current = 0;
    if (xcb_ewmh_get_current_desktop_reply(&x_->ewmh(), desktop_cookie, &current, nullptr) == 0)
        current = 0;
    xcb_ewmh_get_workarea_reply_t workarea{};
    if (xcb_ewmh_get_workarea_reply(&x_->ewmh(), workarea_cookie, &workarea, nullptr) != 0) {
        if (workarea.workarea_len > 0) {
            // The property lists one area per virtual desktop, but may hold fewer than there are
            // desktops. The index is held to the last entry: desktop 2 with a single area uses
            // area 0.
            const xcb_ewmh_geometry_t& area =
                workarea.workarea[std::min<uint32_t>(current, workarea.workarea_len - 1)];
            // QRect copies the numbers here because the wipe below frees the array they come from.
            work_area = QRect(int(area.x), int(area.y), int(area.width), int(area.height));
        }
        xcb_ewmh_get_workarea_reply_wipe(&workarea);
    }

    // The work area spans the whole screen, so each monitor takes its own share of it. With two
    // 1920 by 1080 monitors side by side and a work area of 3840 by 1050, the right one gets the
    // work edges {1920, 0, 3840, 1050}.
    auto add_monitor = [&](std::optional<QString> name, const QRect& rect) {
        MonitorInfo monitor;
        monitor.device_name = std::move(name);
        monitor.monitor_rect = edges(rect);
        monitor.work_rect = edges(work_area ? rect.intersected(*work_area) : rect);
        desktop.monitors.push_back(std::move(monitor));
    };
    if (monitors_cookie) {
        const auto reply = take_reply(xcb_randr_get_monitors_reply(c, *monitors_cookie, nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
                 xcb_randr_monitor_info_next(&it)) {
                // The name comes as an atom, whose text never changes while the server runs, so it
                // is looked up once and kept.
                auto name = monitor_names_.find(it.data->name);
                if (name == monitor_names_.end())
                    name = monitor_names_
                               .emplace(it.data->name,
                                        QString::fromLatin1(x_->atom_name(it.data->name)))
                               .first;
                add_monitor(name->second,
                            QRect(it.data->x, it.data->y, it.data->width, it.data->height));
            }
        }
    }
    // Without RandR monitors the screen is the one monitor.
    if (desktop.monitors.empty())
        add_monitor(std::nullopt, QRect(0, 0, screen.width_in_pixels, screen.height_in_pixels));
    return desktop;
}

// Works in two passes: all requests for all windows go out first, then the replies are read in the
// same order. Windows that fail the checks are left out, so the result can be shorter than the
// input and its positions do not match.
std::vector<LiveWindow> X11WindowSystem::read_windows(const std::vector<quint32>& windows)
{
    xcb_connection_t* c = x_->get();
    xcb_ewmh_connection_t* ewmh = &x_->ewmh();
    std::vector<WindowCookies> cookies;
    cookies.reserve(windows.size());
    for (const xcb_window_t window : windows) {
        // The last argument pair of the WM_STATE request limits the reading to two 32-bit words,
        // of which only the first, the state, is used.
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
    // Read once for the whole batch, after the windows' requests are on their way, so that its
    // waiting time serves them too.
    const Desktop desktop = read_desktop();

    std::vector<LiveWindow> found;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const xcb_window_t window = windows[i];
        const WindowCookies& request = cookies[i];
        // Every reply is collected, also of a window that is skipped, so none is left behind.
        const auto attributes =
            take_reply(xcb_get_window_attributes_reply(c, request.attributes, nullptr));
        const auto geometry = take_reply(xcb_get_geometry_reply(c, request.geometry, nullptr));
        const auto origin = take_reply(xcb_translate_coordinates_reply(c, request.origin, nullptr));
        const QString title = title_of(*x_, request);
        xcb_icccm_get_wm_class_reply_t wm_class{};
        QString class_name;
        if (xcb_icccm_get_wm_class_reply(c, request.wm_class, &wm_class, nullptr) != 0) {
            // The strings point into the reply, so they are copied before the wipe.
            class_name = QString::fromUtf8(wm_class.class_name);
            xcb_icccm_get_wm_class_reply_wipe(&wm_class);
        }
        const qint64 pid = pid_of(*x_, request);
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
        const auto wm_state = take_reply(xcb_get_property_reply(c, request.wm_state, nullptr));
        // The length is in bytes: at least 4 are needed before the first 32-bit word may be read.
        placement.iconic = wm_state && xcb_get_property_value_length(wm_state.get()) >= 4 &&
                           *static_cast<const quint32*>(xcb_get_property_value(wm_state.get())) ==
                               ICCCM_ICONIC_STATE;
        // A window without the property counts as borderless, and its frame then equals its client
        // area.
        if (xcb_ewmh_get_frame_extents_reply(ewmh, request.extents, &placement.extents, nullptr) ==
            0)
            placement.extents = {};
        xcb_ewmh_get_atoms_reply_t type{};
        bool ordinary = true;
        if (xcb_ewmh_get_wm_window_type_reply(ewmh, request.type, &type, nullptr) != 0) {
            // A window that names no type is taken as ordinary. One that lists several needs only
            // a normal or dialog type among them.
            ordinary = type.atoms_len == 0 ||
                       contains_atom(type, ewmh->_NET_WM_WINDOW_TYPE_NORMAL) ||
                       contains_atom(type, ewmh->_NET_WM_WINDOW_TYPE_DIALOG);
            xcb_ewmh_get_atoms_reply_wipe(&type);
        }
        // Reset to none when the property cannot be read, so that a missing property means the
        // window belongs to no other.
        xcb_window_t owner = XCB_WINDOW_NONE;
        if (xcb_icccm_get_wm_transient_for_reply(c, request.transient_for, &owner, nullptr) == 0)
            owner = XCB_WINDOW_NONE;

        // Visible: mapped, or minimised by the window manager; an ordinary top-level window (no
        // dock, menu or panel, no transient of another window) with a title.
        if (!attributes)
            continue; // gone meanwhile
        // A minimised window is usually unmapped, which is why the iconic and hidden marks are
        // accepted in place of the mapped state below.
        const bool mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (!(mapped || placement.iconic || hidden) || !ordinary || owner != XCB_WINDOW_NONE ||
            title.isEmpty())
            continue;
        // The second test covers this program's windows whose pid could not be found.
        if ((pid != 0 && pid == own_pid_) || x_->owns(window))
            continue;

        // When either reply is missing the client rectangle stays empty and the window is still
        // listed, in keeping with the rule that a failed reading costs a field, not the window.
        if (geometry && origin)
            placement.client =
                QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        const QRect frame = placement.frame();
        QString show_cmd = QStringLiteral("normal");
        // Minimised is tested first: a maximised window that was then minimised keeps its
        // maximised atoms, but is reported as minimised.
        if (placement.iconic || hidden)
            show_cmd = QStringLiteral("minimized");
        else if (placement.maximized())
            show_cmd = QStringLiteral("maximized");
        // X has no property for the size a maximised window returns to. The last frame seen while
        // it was not maximised stands in for it; a window that has been maximised since it was
        // first seen gets its current frame.
        QRect normal = frame;
        if (placement.maximized()) {
            const auto remembered = normal_frames_.find(window);
            if (remembered != normal_frames_.end())
                normal = remembered->second;
        } else {
            normal_frames_[window] = frame;
        }

        // A window belongs to one client for its whole life, so its process is read once.
        auto process = window_processes_.find(window);
        // The pid is compared as well, so an id that now belongs to another process does not bring
        // back the old one's name.
        if (process == window_processes_.end() || process->second.pid != pid)
            process =
                window_processes_.insert_or_assign(window, known_process(process_reader_, pid))
                    .first;

        LiveWindow live;
        live.handle = window;
        live.pid = pid;
        WindowRecord& record = live.record;
        const QString process_name = process->second.name;
        record.app = process_name;
        record.title = title;
        // Position and size are those of the normal frame; the place where a maximised window is
        // now goes into current_rect only.
        record.x = normal.x();
        record.y = normal.y();
        record.width = normal.width();
        record.height = normal.height();
        record.index = 0;
        record.process_name = process_name;
        record.process_path = process->second.path;
        record.class_name = class_name;
        record.show_cmd = show_cmd;
        record.normal_rect = edges(normal);
        record.current_rect = edges(frame);
        // The monitor holding most of the window; the first when it is on none.
        const MonitorInfo* best = &desktop.monitors.front();
        // Starts below 0 so that the first monitor is taken even with no overlap, and the strict
        // comparison keeps the earlier monitor on a tie. An 800 by 600 window with 300 columns on
        // the left monitor and 500 on the right compares 180000 with 300000 and goes to the right.
        qint64 best_area = -1;
        for (const MonitorInfo& monitor : desktop.monitors) {
            const QRect shared = from_edges(*monitor.monitor_rect).intersected(frame);
            const qint64 area = qint64(shared.width()) * shared.height();
            if (area > best_area) {
                best = &monitor;
                best_area = area;
            }
        }
        record.monitor = *best;
        record.dpi = desktop.dpi;
        found.push_back(std::move(live));
    }
    return found;
}

// The order matters: events are drained first, as they may discard the kept listing, and only then
// is that listing considered. A new one is built from the window manager's client list and kept
// only if the desktop held still meanwhile.
std::vector<LiveWindow> X11WindowSystem::visible_windows()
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
    // Nothing is kept in this case, so the next call asks again and notices a window manager that
    // has started since.
    if (xcb_ewmh_get_client_list_reply(&x_->ewmh(), cookie, &clients, nullptr) == 0)
        return {}; // no EWMH window manager: no managed windows to tell
    // Copied out because the wipe on the next line frees the reply's array.
    const std::vector<quint32> windows(clients.windows, clients.windows + clients.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&clients);
    // Forget the windows that are gone.
    const std::unordered_set<quint32> current(windows.begin(), windows.end());
    // Besides destroyed windows this covers those that merely left the client list, for which no
    // destroy event comes. If one returns it is watched and read afresh.
    std::erase_if(window_processes_, [&](const auto& item) { return !current.count(item.first); });
    std::erase_if(normal_frames_, [&](const auto& item) { return !current.count(item.first); });
    std::erase_if(watched_, [&](quint32 window) { return !current.count(window); });
    // Watched before they are read: a change after the reading sends an event.
    for (const quint32 window : windows)
        watch(window);
    std::vector<LiveWindow> found = read_windows(windows);
    // A change during the reading may or may not be in it: such a listing is not kept.
    if (!drain_events())
        listed_ = found;
    // Returned whether or not it was kept; the caller may get a listing that is already slightly
    // old, but the next call will not.
    return found;
}

// Reads the window directly, past the kept listing and without checking the client list. None also
// comes back for a window that exists but fails the checks in read_windows(), such as one without
// a title.
std::optional<LiveWindow> X11WindowSystem::window(WindowHandle handle)
{
    std::vector<LiveWindow> found = read_windows({quint32(handle)});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<ProcessEntry> X11WindowSystem::processes()
{
    return process_reader_.own_processes();
}

DesktopSession X11WindowSystem::desktop_session()
{
    // The display is the one the connection names, not one read again from the environment.
    return {QString::fromLocal8Bit(x_->display_name()), proc::session(own_pid_)};
}

bool X11WindowSystem::process_exists(qint64 pid)
{
    return proc::exists(pid);
}

bool X11WindowSystem::terminate_process(qint64 pid)
{
    return proc::terminate(pid);
}

// True means that the request was sent, not that the window closed: the program may ask its user
// first, or refuse.
bool X11WindowSystem::request_close(WindowHandle handle)
{
    // Dropped at once, since the event that would discard the listing arrives only after the
    // window manager has acted.
    listed_.reset();
    xcb_connection_t* c = x_->get();
    const auto window = xcb_window_t(handle);
    xcb_icccm_get_wm_protocols_reply_t protocols{};
    // Fails for a window that is gone as well as for one without the WM_PROTOCOLS property; both
    // give false.
    if (xcb_icccm_get_wm_protocols_reply(
            c, xcb_icccm_get_wm_protocols(c, window, x_->wm_protocols()), &protocols, nullptr) == 0)
        return false;
    const bool polite = std::find(protocols.atoms, protocols.atoms + protocols.atoms_len,
                                  x_->wm_delete_window()) != protocols.atoms + protocols.atoms_len;
    xcb_icccm_get_wm_protocols_reply_wipe(&protocols);
    // A client without WM_DELETE_WINDOW could only be killed: it is left alone.
    if (!polite)
        return false;
    // Goes to the window manager, which passes the wish on to the client. The source type marks
    // the request as a tool's, not the application's own.
    xcb_ewmh_request_close_window(&x_->ewmh(), x_->screen_number(), window, XCB_CURRENT_TIME,
                                  XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_flush(c);
    return true;
}

bool X11WindowSystem::minimize(WindowHandle handle)
{
    listed_.reset();
    xcb_connection_t* c = x_->get();
    const auto window = xcb_window_t(handle);
    // The attributes are fetched only to learn whether the window still exists, as the message
    // itself brings no answer. True therefore means asked, not yet minimised.
    const auto attributes = take_reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes)
        return false;
    x_->send_to_window_manager(window, x_->wm_change_state(), {ICCCM_ICONIC_STATE, 0, 0, 0, 0});
    return true;
}

void X11WindowSystem::minimize_all()
{
    // The loop runs over a returned copy, so minimize() may reset the kept listing while it goes
    // on. Docks and panels are already filtered out of that listing.
    for (const LiveWindow& live : visible_windows()) {
        if (live.record.show_cmd != QStringLiteral("minimized"))
            minimize(live.handle);
    }
}

// The part of a window's reading that place() needs, plus the fullscreen state. All replies are
// collected before the check for a vanished window, so none is left queued when it returns none.
std::optional<X11WindowSystem::Placement> X11WindowSystem::read_placement(quint32 window)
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
        // Only a first answer: a readable WM_STATE below replaces it, so a window marked hidden
        // whose WM_STATE is not iconic counts as shown here.
        placement.iconic = contains_atom(state, ewmh->_NET_WM_STATE_HIDDEN);
        xcb_ewmh_get_atoms_reply_wipe(&state);
    }
    const auto wm_state = take_reply(xcb_get_property_reply(c, wm_state_cookie, nullptr));
    if (wm_state && xcb_get_property_value_length(wm_state.get()) >= 4)
        placement.iconic = *static_cast<const quint32*>(xcb_get_property_value(wm_state.get())) ==
                           ICCCM_ICONIC_STATE;
    if (xcb_ewmh_get_frame_extents_reply(ewmh, extents_cookie, &placement.extents, nullptr) == 0)
        placement.extents = {};
    if (!geometry || !origin)
        return std::nullopt;
    placement.client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    return placement;
}

void X11WindowSystem::watch(quint32 window)
{
    // The insertion doubles as the test, so a window already watched costs no request.
    if (!watched_.insert(window).second)
        return;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Not flushed here; the request leaves with the next flush or the next wait for a reply. If
    // the window has just gone, the error arrives in the event queue, where drain_events() frees
    // it like an event.
    xcb_change_window_attributes(x_->get(), window, XCB_CW_EVENT_MASK, &mask);
}

// Does not block: it takes what has arrived and returns whether that was anything. Rounds repeat
// until one brings nothing, because advance_all() waits for replies and events can come in along
// with them.
bool X11WindowSystem::drain_events()
{
    bool any = false;
    for (;;) {
        bool arrived = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_->get())) {
            // The server hands out a destroyed window's id again: what is known of it must go.
            if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
                // The high bit masked off above only marks events sent by another client. Erasing
                // from pending_ also ends a placement whose window was destroyed.
                const xcb_window_t gone =
                    reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
                watched_.erase(gone);
                normal_frames_.erase(gone);
                window_processes_.erase(gone);
                pending_.erase(gone);
            }
            std::free(event);
            arrived = true;
        }
        if (!arrived)
            break;
        any = true;
        // Any event counts, whatever its kind: a needless new listing is cheap beside a stale one.
        listed_.reset();
        // The window manager has done something: the placements under way may go on. Their
        // readings can queue further events, which the next round reads.
        advance_all();
    }
    return any;
}

void X11WindowSystem::set_maximized(quint32 window, bool maximized)
{
    xcb_ewmh_connection_t* ewmh = &x_->ewmh();
    // Both directions go in one message, so the window manager can change them together and not
    // pass through a half-maximised state.
    xcb_ewmh_request_change_wm_state(ewmh, x_->screen_number(), window,
                                     maximized ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                     ewmh->_NET_WM_STATE_MAXIMIZED_VERT,
                                     ewmh->_NET_WM_STATE_MAXIMIZED_HORZ,
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    // Fullscreen has to go as well, since advance() regards the unmaximise step as finished only
    // when none of the three states is left.
    if (!maximized) {
        xcb_ewmh_request_change_wm_state(ewmh, x_->screen_number(), window,
                                         XCB_EWMH_WM_STATE_REMOVE, ewmh->_NET_WM_STATE_FULLSCREEN,
                                         XCB_ATOM_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    }
    xcb_flush(x_->get());
}

// Starts the placement and returns; the rest happens as events arrive or placements_under_way() is
// called. False means the window could not be read. True covers a placement under way as well as
// one that needed nothing.
bool X11WindowSystem::place(WindowHandle handle, const QRect& frame, WindowState state)
{
    listed_.reset();
    const auto window = quint32(handle);
    // The same target again leaves the running placement with its progress and deadline, so a
    // caller may repeat its request freely. A different target replaces it.
    const auto existing = pending_.find(window);
    if (existing != pending_.end() && existing->second.frame == frame &&
        existing->second.state == state)
        return true; // already under way
    pending_.erase(window);

    xcb_connection_t* c = x_->get();
    // Sent before read_placement() waits for its own replies, so the hints cost no extra round
    // trip.
    const auto hints_cookie = xcb_icccm_get_wm_normal_hints(c, window);
    const auto now = read_placement(window);
    xcb_size_hints_t hints{};
    // With no flags set, none of the hint fields below is looked at.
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
        pending.min_size = QSize(hints.min_width, hints.min_height);
    if ((hints.flags & XCB_ICCCM_SIZE_HINT_P_MAX_SIZE) != 0)
        pending.max_size = QSize(hints.max_width, hints.max_height);
    // The most by which rounding to whole steps can miss a size: increments of 10 by 20 give a
    // slack of 9 by 19. An increment of 0 gives 0, not -1.
    if ((hints.flags & XCB_ICCCM_SIZE_HINT_P_RESIZE_INC) != 0)
        pending.slack =
            QSize(std::max(0, int(hints.width_inc) - 1), std::max(0, int(hints.height_inc) - 1));
    pending_.emplace(window, pending);
    // Without the watch no event would tell of this window's progress if it was never part of a
    // listing.
    watch(window);
    // Uses the reading just taken, so the first request leaves now; a window already in place
    // finishes here and its entry is erased.
    advance(window, now);
    xcb_flush(c);
    return true;
}

int X11WindowSystem::placements_under_way()
{
    drain_events();
    advance_all(); // also gives up what has run out of time without any event
    return int(pending_.size());
}

void X11WindowSystem::advance_all()
{
    if (pending_.empty())
        return;
    // All readings asked for before any is read: one round trip for every placement.
    std::vector<quint32> windows;
    // The ids are copied because advance() erases finished placements, which would break a loop
    // running over pending_ itself.
    for (const auto& [window, pending] : pending_)
        windows.push_back(window);
    std::vector<std::optional<Placement>> readings;
    for (const quint32 window : windows)
        readings.push_back(read_placement(window));
    for (std::size_t i = 0; i < windows.size(); ++i)
        advance(windows[i], readings[i]);
    xcb_flush(x_->get());
}

// Carries one placement as far as the reading allows. A request sent earlier must have landed
// before the next step; steps that need nothing are passed over, and the first that does sends its
// request and returns. Moving on adds one to the step, so the order of the enumerators is the
// order of the work.
void X11WindowSystem::advance(quint32 window, const std::optional<Placement>& now)
{
    using Step = PendingPlacement::Step;
    const auto it = pending_.find(window);
    if (it == pending_.end())
        return;
    PendingPlacement& pending = it->second;
    if (!now) {
        // The erase ends the life of the entry that the reference above points to, hence the
        // immediate return here and at the other erasures.
        pending_.erase(it); // gone
        return;
    }
    // One direction or fullscreen is enough to make this false, because each can keep the window
    // manager from honouring a move.
    const bool unmaximized =
        !now->maximized_vertically && !now->maximized_horizontally && !now->fullscreen;
    // Tells whether the request already sent has taken effect. It is more lenient than needed(),
    // which compares the wish itself.
    auto landed = [&] {
        switch (pending.step) {
        case Step::Show:
            return !now->iconic;
        case Step::Unmaximize:
            return unmaximized;
        case Step::Move:
            // The corner must match exactly, the size only as closely as the resize steps allow:
            // with 805 expected and a slack of 9, a client 800 wide has landed.
            return now->frame().topLeft() == pending.frame.topLeft() &&
                   std::abs(now->client.width() - pending.client_size.width()) <=
                       pending.slack.width() &&
                   std::abs(now->client.height() - pending.client_size.height()) <=
                       pending.slack.height();
        case Step::State:
            return pending.state == WindowState::Maximized ? now->maximized() : now->iconic;
        case Step::Done:
            break;
        }
        return true;
    };
    // Tells whether the current step calls for a request at all.
    auto needed = [&] {
        switch (pending.step) {
        case Step::Show:
            // A minimised window that is to stay minimised is not shown just to be moved.
            return now->iconic && pending.state != WindowState::Minimized;
        case Step::Unmaximize:
            return !unmaximized;
        case Step::Move:
            return now->frame() != pending.frame;
        case Step::State:
            // For a normal target this step asks for nothing, as the earlier steps have already
            // left the window in that state.
            return pending.state == WindowState::Maximized   ? !now->maximized()
                   : pending.state == WindowState::Minimized ? !now->iconic
                                                             : false;
        case Step::Done:
            break;
        }
        return false;
    };

    // A window already in place that is to be maximised skips to the state step, sends the request
    // and returns. The next reading finds it landed, reaches Done and erases the entry.
    for (;;) {
        if (pending.requested) {
            if (!landed()) {
                // The clock is asked only when the step has not landed, so a late success still
                // counts. Giving up drops the steps that would have followed as well.
                if (std::chrono::steady_clock::now() >= pending.deadline) {
                    logger().debug(QStringLiteral("placing window %1 given up").arg(window));
                    pending_.erase(it);
                }
                return;
            }
            pending.requested = false;
            // The frame extents can change with the state just left (a maximised frame drops
            // its borders) and the window manager may publish them late: one more move
            // corrects that.
            if (pending.step == Step::Move && !pending.moved_again &&
                QMargins(int(now->extents.left), int(now->extents.top), int(now->extents.right),
                         int(now->extents.bottom)) != pending.extents) {
                // Set once and never cleared, so a window manager that keeps changing the extents
                // cannot cause moves without end. The repeated request works out the client size
                // from the new extents.
                pending.moved_again = true;
                request_step(window, pending, *now);
                return;
            }
            // Recorded before a following maximise step, so that read_windows() can report the
            // wished frame as the normal one.
            if (pending.step == Step::Move)
                normal_frames_[window] = pending.frame;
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
        // A window that already had the wished frame needs the same record, although no move was
        // sent.
        if (pending.step == Step::Move)
            normal_frames_[window] = pending.frame;
        pending.step = Step(int(pending.step) + 1);
    }
}

void X11WindowSystem::request_step(quint32 window, PendingPlacement& pending, const Placement& now)
{
    using Step = PendingPlacement::Step;

    pending.requested = true;
    // Each step gets the full waiting time anew, including the second, correcting move.
    pending.deadline = std::chrono::steady_clock::now() + PLACE_WAIT;
    switch (pending.step) {
    case Step::Show:
        // Mapping an iconic window asks the window manager to show it again.
        pending.state_changed = true;
        xcb_map_window(x_->get(), window);
        break;
    case Step::Unmaximize:
        pending.state_changed = true;
        set_maximized(window, false);
        break;
    case Step::Move: {
        const xcb_ewmh_get_extents_reply_t& extents = now.extents;
        pending.extents =
            QMargins(int(extents.left), int(extents.top), int(extents.right), int(extents.bottom));
        // The request sets the client's size, so the borders come off: a frame of 804 by 626 with
        // extents of 2, 2, 24 and 2 asks for 800 by 600. At least 1 remains, since X does not
        // accept a size of 0.
        const int width = std::max(1, pending.frame.width() - int(extents.left + extents.right));
        const int height = std::max(1, pending.frame.height() - int(extents.top + extents.bottom));
        // What the window manager is likely to grant, used only by landed(); the request itself
        // carries the unlimited size. With a minimum width of 900 and 800 asked for, a client 900
        // wide counts as landed.
        QSize expected(width, height);
        expected = expected.expandedTo(pending.min_size);
        // A maximum of 0 or less means no limit in that direction.
        if (pending.max_size.width() > 0)
            expected.setWidth(std::min(expected.width(), pending.max_size.width()));
        if (pending.max_size.height() > 0)
            expected.setHeight(std::min(expected.height(), pending.max_size.height()));
        pending.client_size = expected;
        // North-west gravity: the position is the frame's own corner, whatever the client's
        // border (static gravity would put the client's border there, xterm's among them).
        auto request = [&](const QPoint& at) {
            // Positions can be negative, for a frame that starts left of or above the root's
            // corner; the casts keep their bits for the message's unsigned words.
            xcb_ewmh_request_moveresize_window(
                &x_->ewmh(), x_->screen_number(), window, XCB_GRAVITY_NORTH_WEST,
                XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                xcb_ewmh_moveresize_window_opt_flags_t(
                    XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y |
                    XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT),
                uint32_t(at.x()), uint32_t(at.y()), uint32_t(width), uint32_t(height));
        };
        // Right after a state change a window manager's idea of the geometry can differ from
        // the window's (openbox, back from maximised, with the maximised frame's extents), and
        // a request equal to that idea is dropped: a step beside the target first makes the
        // request a change.
        if (pending.state_changed)
            request(pending.frame.topLeft() + QPoint(1, 1));
        // Sent last, so that the true target is what remains after the step beside it.
        request(pending.frame.topLeft());
        break;
    }
    case Step::State:
        // The other branch serves minimised targets alone, because needed() lets no normal one
        // reach this request.
        if (pending.state == WindowState::Maximized)
            set_maximized(window, true);
        else
            x_->send_to_window_manager(window, x_->wm_change_state(),
                                       {ICCCM_ICONIC_STATE, 0, 0, 0, 0});
        break;
    case Step::Done:
        break;
    }
    xcb_flush(x_->get());
}

} // namespace korvane
