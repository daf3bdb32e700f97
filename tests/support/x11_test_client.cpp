// A minimal X11 program whose answers to the window manager the tests choose:
//
//   x11_test_client --title TEXT [--close-mode closes|asks|refuses] [--no-pid]
//                   [--class NAME] [--geometry X,Y,W,H] [--keep-size]
//                   [--type NORMAL|DIALOG|UTILITY|...] [--transient-for WINDOW]
//   x11_test_client --document PATH [--startup-delay-ms N] [other options]
//
// "closes" ends on the first WM_DELETE_WINDOW, "asks" keeps its window on the first and ends on
// the second (a program asking whether to save), "refuses" does not offer WM_DELETE_WINDOW at
// all. --no-pid leaves out _NET_WM_PID, as many older programs do. --keep-size resizes the
// window back whenever it is given another size, as a program that insists on its size does.
// --type sets _NET_WM_WINDOW_TYPE_<TYPE>; --transient-for makes the window a transient of another
// (a dialog of that window's program). Once its window is mapped it prints the window's id on a
// line of its own; it ends when the server goes away.
//
// With --document it stands in for a document application started by a desktop entry: its
// window is titled with the document's file name, and it can take --startup-delay-ms before it
// connects, as a slow application would. When KORVANE_TEST_CLIENT_MAP_LOG names a file, each
// time the window is mapped a line "<CLOCK_REALTIME seconds> <pid> <title>" is appended to it, so
// that a test can compare when the program placed the window with when the window came up.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void set_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                  xcb_atom_t type, int format, const void* data, std::size_t length)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, format,
                        uint32_t(length), data);
}

std::string file_name(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void log_mapped(const std::string& title)
{
    const char* log_path = std::getenv("KORVANE_TEST_CLIENT_MAP_LOG");
    if (log_path == nullptr || *log_path == '\0')
        return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // One short append per line: clients sharing the file do not interleave.
    if (std::FILE* log = std::fopen(log_path, "a")) {
        std::fprintf(log, "%lld.%09ld %d %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec,
                     int(::getpid()), title.c_str());
        std::fclose(log);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string title = "Test client";
    std::string close_mode = "closes";
    std::string class_name = "KorvaneTestClient";
    bool with_pid = true;
    bool keep_size = false;
    std::string window_type;
    xcb_window_t transient_for = XCB_WINDOW_NONE;
    long startup_delay_ms = 0;
    int x = 100, y = 100, width = 320, height = 200;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool has_value = i + 1 < argc;
        if (option == "--title" && has_value)
            title = argv[++i];
        else if (option == "--close-mode" && has_value)
            close_mode = argv[++i];
        else if (option == "--class" && has_value)
            class_name = argv[++i];
        else if (option == "--geometry" && has_value)
            std::sscanf(argv[++i], "%d,%d,%d,%d", &x, &y, &width, &height);
        else if (option == "--document" && has_value)
            title = file_name(argv[++i]);
        else if (option == "--startup-delay-ms" && has_value)
            startup_delay_ms = std::strtol(argv[++i], nullptr, 10);
        else if (option == "--no-pid")
            with_pid = false;
        else if (option == "--keep-size")
            keep_size = true;
        else if (option == "--type" && has_value)
            window_type = argv[++i];
        else if (option == "--transient-for" && has_value)
            transient_for = xcb_window_t(std::strtoul(argv[++i], nullptr, 10));
        else {
            std::fprintf(stderr, "x11_test_client: unknown option %s\n", option.c_str());
            return 2;
        }
    }

    if (startup_delay_ms > 0) {
        const timespec delay{startup_delay_ms / 1000, (startup_delay_ms % 1000) * 1000000};
        ::nanosleep(&delay, nullptr);
    }

    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "x11_test_client: no X server\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; screen_number > 0; --screen_number)
        xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;

    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x),
                      int16_t(y), uint16_t(width), uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    const xcb_atom_t utf8 = intern(connection, "UTF8_STRING");
    const xcb_atom_t protocols = intern(connection, "WM_PROTOCOLS");
    const xcb_atom_t delete_window = intern(connection, "WM_DELETE_WINDOW");
    set_property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.data(),
                 title.size());
    set_property(connection, window, intern(connection, "_NET_WM_NAME"), utf8, 8, title.data(),
                 title.size());
    // WM_CLASS: instance and class, each ending in NUL.
    const std::string instance = "korvane-test-client";
    std::string wm_class = instance + '\0' + class_name + '\0';
    set_property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wm_class.data(),
                 wm_class.size());
    if (close_mode != "refuses")
        set_property(connection, window, protocols, XCB_ATOM_ATOM, 32, &delete_window, 1);
    if (with_pid) {
        const uint32_t pid = uint32_t(::getpid());
        set_property(connection, window, intern(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                     &pid, 1);
    }
    if (!window_type.empty()) {
        const xcb_atom_t type = intern(connection, ("_NET_WM_WINDOW_TYPE_" + window_type).c_str());
        set_property(connection, window, intern(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                     32, &type, 1);
    }
    if (transient_for != XCB_WINDOW_NONE)
        set_property(connection, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                     &transient_for, 1);
    // Program-specified position and size, so that the window manager keeps them.
    uint32_t hints[18] = {};
    hints[0] = (1u << 2) | (1u << 3); // PPosition | PSize
    hints[1] = uint32_t(x);
    hints[2] = uint32_t(y);
    hints[3] = uint32_t(width);
    hints[4] = uint32_t(height);
    set_property(connection, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, hints,
                 18);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    std::printf("%u\n", window);
    std::fflush(stdout);

    int close_requests = 0;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
            log_mapped(title);
        if (keep_size && (event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (configure->window == window &&
                (configure->width != width || configure->height != height)) {
                const uint32_t size[] = {uint32_t(width), uint32_t(height)};
                xcb_configure_window(connection, window,
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                xcb_flush(connection);
            }
        }
        const bool close_request =
            (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
            reinterpret_cast<xcb_client_message_event_t*>(event)->type == protocols &&
            reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[0] == delete_window;
        std::free(event);
        if (close_request && ++close_requests >= (close_mode == "asks" ? 2 : 1))
            break;
    }
    xcb_disconnect(connection);
    return 0;
}
