/*
 * Checks Win32WindowPort against real windows, some shown by the helper program and some by the
 * test's own thread. Another program carries out a request on its own thread and in its own time,
 * so the tests send a request through the port and then poll the port's readings with wait_until,
 * which also handles this thread's messages. Where a request may change nothing that can be seen,
 * handled_so_far first makes sure that it has been dealt with. The conversions of show commands
 * and rectangles are checked with tables and need no window.
 */
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window_port.h"
#include "support/child_process.h"

#include <doctest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace korvane::platform;
using korvane::test::ChildProcess;
using korvane::test::wait_until;

namespace {

// One group of the helper's command line. Order matters, because an owned window belongs to the
// one listed before it, and class names should differ within one helper, because find goes by
// them.
struct WindowToShow {
    std::wstring kind;
    std::wstring class_name;
    std::wstring title;
};

// Wine answers GetWindowPlacement for another process's window with the window's current
// rectangle as its normal one (its show state it reads right): the normal rectangle of a maximised
// or minimised window of another program cannot be read there. Windows reads it.
bool running_on_wine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The helper program with its windows up: every window it shows is listed before a test starts.
class HelperWindows {
public:
    // Waits up to ten seconds for the windows. When REQUIRE_MESSAGE throws here, the destructor of
    // this class does not run, but the finished member process_ is still destroyed and ends the
    // helper.
    explicit HelperWindows(const std::vector<WindowToShow>& windows)
        : process_(korvane::test::helper_path(), arguments(windows))
    {
        const bool up = wait_until([&] {
            return std::all_of(windows.begin(), windows.end(), [&](const WindowToShow& window) {
                return find(korvane::platform::win32::to_utf8(window.class_name)).has_value();
            });
        });
        REQUIRE_MESSAGE(up, "the helper's windows did not appear");
    }

    DWORD pid() const { return process_.pid(); }
    ChildProcess& process() { return process_; }
    Win32WindowPort& port() { return port_; }

    // Matches the process as well as the class, so a window of the same class in another program
    // does not count. None is an ordinary answer, which polling and checks for absence rely on.
    std::optional<TopLevelWindow> find(const std::string& class_name)
    {
        for (TopLevelWindow& window : port_.top_level_windows()) {
            if (window.pid == ProcessId(pid()) && window.class_name == class_name)
                return window;
        }
        return std::nullopt;
    }

    // For windows that must be there: a missing one ends the test before it is dereferenced.
    TopLevelWindow get(const std::string& class_name)
    {
        std::optional<TopLevelWindow> window = find(class_name);
        REQUIRE(window.has_value());
        return *window;
    }

private:
    // Static because the constructor calls it to start process_, before the object is complete.
    static std::vector<std::wstring> arguments(const std::vector<WindowToShow>& windows)
    {
        std::vector<std::wstring> all;
        for (const WindowToShow& window : windows)
            all.insert(all.end(), {window.kind, window.class_name, window.title});
        return all;
    }

    ChildProcess process_;
    Win32WindowPort port_;
};

// A window of the test program itself, on this thread.
class OwnWindow {
public:
    OwnWindow()
    {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        // With the default procedure the window does not answer WM_APP, so handled_so_far would
        // time out on it.
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"KvOwnTest";
        // The class stays registered after the window is gone. For a later OwnWindow this call
        // fails and the existing class is used; the check on the window handle below covers a real
        // failure.
        RegisterClassExW(&window_class);
        hwnd_ =
            CreateWindowExW(0, L"KvOwnTest", L"Kv own", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200,
                            300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        REQUIRE(hwnd_ != nullptr);
    }
    ~OwnWindow() { destroy(); }

    WindowId id() const { return WindowId(reinterpret_cast<std::uintptr_t>(hwnd_)); }
    // Lets a test end the window early. Clearing the handle keeps the destructor from destroying
    // it a second time. Windows lets only the thread that created a window destroy it.
    void destroy()
    {
        if (hwnd_ != nullptr)
            DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }

private:
    HWND hwnd_ = nullptr;
};

// The reverse of OwnWindow::id, for the calls that tests make to Windows directly.
HWND hwnd_of(WindowId id)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
}

// Waits until another program's window has handled everything handed to it so far. The port's
// requests reach the window's thread before a message posted after them (Windows queues them as
// events, Wine as sent messages, and both are handled before posted messages), so the helper's
// answer to a WM_APP posted now comes after them.
bool handled_so_far(Win32WindowPort& port, WindowId id)
{
    // Counts on across all tests, so each answer is new: after [answered 3] a call waits for
    // [answered 4], and the title left by an earlier call cannot satisfy it.
    static WPARAM ping = 0;
    ++ping;
    const std::string answer = " [answered " + std::to_string(ping) + "]";
    PostMessageW(hwnd_of(id), WM_APP, ping, 0);
    // A window that is gone never answers, so this gives false after wait_until's ten seconds; it
    // suits only windows that stay.
    return wait_until([&] {
        const std::optional<TopLevelWindow> window = port.window(id);
        return window && window->title.ends_with(answer);
    });
}

const char* name(ShowState state)
{
    // Indexed by the enumerator's value, so the order here must follow that of ShowState.
    constexpr const char* names[] = {"normal", "maximised", "minimised", "hidden"};
    return names[int(state)];
}

// Turns a size into the right and bottom edges that Rect holds: frame(100, 50, 640, 480) is {100,
// 50, 740, 530}.
Rect frame(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
}

} // namespace

// How doctest prints what a check compares.
namespace korvane::platform {

std::ostream& operator<<(std::ostream& out, const Rect& rect)
{
    return out << '{' << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
               << '}';
}

// Lies in Rect's namespace so that doctest's templates find it by argument-dependent lookup; for
// an optional the namespace of its template argument counts too.
std::ostream& operator<<(std::ostream& out, const std::optional<Rect>& rect)
{
    return rect ? out << *rect : out << "none";
}

} // namespace korvane::platform

TEST_SUITE("Win32 window port")
{
    TEST_CASE("the listing reports each window as the platform has it")
    {
        // KvOwned follows KvMain directly, which makes KvMain its owner.
        HelperWindows helper({{L"closes", L"KvMain", L"Kv main \u00fc\u266b"},
                              {L"owned", L"KvOwned", L"Kv owned"},
                              {L"plain", L"KvUntitled", L""},
                              {L"hidden", L"KvHidden", L"Kv hidden"}});

        const TopLevelWindow main = helper.get("KvMain");
        // The first special character comes back as two bytes of UTF-8 and the second as three.
        CHECK(main.title == "Kv main \xc3\xbc\xe2\x99\xab");
        CHECK(main.pid == ProcessId(helper.pid()));
        CHECK(main.visible);
        CHECK_FALSE(main.owned);
        CHECK_FALSE(main.own);
        CHECK(main.show_state == ShowState::Normal);
        REQUIRE(main.current_rect.has_value());
        CHECK(main.current_rect->width() > 0);
        // For a window in its normal state both rectangles must be the same, although Windows
        // gives the one in the placement in workspace coordinates and the other in screen
        // coordinates.
        CHECK(main.normal_rect == main.current_rect);
        REQUIRE(main.monitor.has_value());
        CHECK(main.monitor->monitor.width() > 0);
        // The work area is the monitor less its task bars, so it may touch the monitor's edges but
        // not pass them.
        CHECK(main.monitor->work.left >= main.monitor->monitor.left);
        CHECK(main.monitor->work.bottom <= main.monitor->monitor.bottom);
        CHECK(main.dpi > 0);

        const TopLevelWindow owned = helper.get("KvOwned");
        CHECK(owned.owned);
        CHECK(owned.visible);
        CHECK(helper.get("KvUntitled").title.empty());
        const TopLevelWindow hidden = helper.get("KvHidden");
        CHECK_FALSE(hidden.visible);
        CHECK(hidden.title == "Kv hidden");

        SUBCASE("top of the z-order first: an owned window lies above its owner")
        {
            const std::vector<TopLevelWindow> all = helper.port().top_level_windows();
            // Both positions come from the same listing; a smaller one is nearer the top.
            // Iterators of two separate listings could not be compared.
            const auto position = [&](WindowId id) {
                return std::find_if(all.begin(), all.end(),
                                    [&](const TopLevelWindow& window) { return window.id == id; });
            };
            CHECK(position(owned.id) < position(main.id));
        }

        SUBCASE("one window read again is the window of the listing")
        {
            const std::optional<TopLevelWindow> again = helper.port().window(main.id);
            REQUIRE(again.has_value());
            CHECK(again->title == main.title);
            CHECK(again->class_name == main.class_name);
            CHECK(again->pid == main.pid);
            CHECK(again->current_rect == main.current_rect);
            CHECK(again->normal_rect == main.normal_rect);
        }
    }

    TEST_CASE("the program's own windows are marked as its own")
    {
        OwnWindow own;
        Win32WindowPort port;
        const std::optional<TopLevelWindow> window = port.window(own.id());
        REQUIRE(window.has_value());
        CHECK(window->own);
        CHECK(window->pid == ProcessId(GetCurrentProcessId()));
        CHECK(window->title == "Kv own");
    }

    TEST_CASE("a window that is gone is read as none and takes no requests")
    {
        OwnWindow own;
        // Taken before the window is destroyed, since destroy clears the handle that id reads.
        const WindowId id = own.id();
        own.destroy();
        Win32WindowPort port;
        CHECK_FALSE(port.window(id).has_value());
        CHECK_FALSE(port.request_close(id));
        CHECK_FALSE(port.minimize(id));
        CHECK_FALSE(port.place(id, frame(10, 10, 200, 100), ShowState::Normal));
    }

    TEST_CASE("the show state is the one that the placement's showCmd names")
    {
        // Several commands share one state, whether or not they activate the window. The last row,
        // 12, lies past the highest command, SW_FORCEMINIMIZE (11), and expects Normal.
        const std::pair<unsigned int, ShowState> table[] = {
            {SW_HIDE, ShowState::Hidden},
            {SW_SHOWNORMAL, ShowState::Normal},
            {SW_SHOWMINIMIZED, ShowState::Minimized},
            {SW_SHOWMAXIMIZED, ShowState::Maximized},
            {SW_SHOWNOACTIVATE, ShowState::Normal},
            {SW_SHOW, ShowState::Normal},
            {SW_MINIMIZE, ShowState::Minimized},
            {SW_SHOWMINNOACTIVE, ShowState::Minimized},
            {SW_SHOWNA, ShowState::Normal},
            {SW_RESTORE, ShowState::Normal},
            {SW_SHOWDEFAULT, ShowState::Normal},
            {SW_FORCEMINIMIZE, ShowState::Minimized},
            {12, ShowState::Normal},
        };
        for (const auto& [show_command, state] : table) {
            CAPTURE(show_command);
            CHECK(show_state_of(show_command) == state);
        }
    }

    TEST_CASE("a normal rectangle in workspace coordinates is moved by the task bars")
    {
        const Monitor bottom_bar{"\\\\.\\DISPLAY1", frame(0, 0, 1920, 1080),
                                 frame(0, 0, 1920, 1040)};
        const Monitor top_bar{"\\\\.\\DISPLAY1", frame(0, 0, 1920, 1080), frame(0, 40, 1920, 1040)};
        // A second monitor left of the primary one, with a bar down its left side.
        const Monitor left_bar{"\\\\.\\DISPLAY2", frame(-1280, 0, 1280, 1024),
                               frame(-1220, 0, 1220, 1024)};
        // The rectangle moves by the offset of the work area from its monitor and keeps its size.
        // With the top bar that is 40 - 0, so top 50 becomes 90; with the left bar it is -1220 -
        // (-1280) = 60, so left 100 becomes 160. A bar at the bottom moves nothing.
        const Rect placement = frame(100, 50, 640, 480);
        struct Case {
            std::string name;
            Monitor monitor;
            bool tool_window;
            Rect screen;
        } const cases[] = {
            {"bar at the bottom", bottom_bar, false, frame(100, 50, 640, 480)},
            {"bar at the top", top_bar, false, frame(100, 90, 640, 480)},
            {"bar at the left of a monitor left of the primary", left_bar, false,
             frame(160, 50, 640, 480)},
            {"a tool window is placed in screen coordinates", top_bar, true,
             frame(100, 50, 640, 480)},
        };
        for (const Case& c : cases) {
            CAPTURE(c.name);
            CHECK(normal_rect_on_screen(placement, c.tool_window, c.monitor) == c.screen);
        }
    }

    TEST_CASE("placing a window in each state keeps its normal rectangle for the restore")
    {
        Win32WindowPort port;
        WindowId id = 0;
        // Wine reads the normal rectangle of the program's own windows, not of another's.
        bool normal_rect_readable = !running_on_wine();
        // The program's own window on this thread carries out each request at once.
        bool other_program = true;
        // Each run of the test case enters one subcase and fills one of these. They are declared
        // out here so that the window outlives the subcase's block and lasts through the table
        // below.
        std::optional<HelperWindows> helper;
        std::optional<OwnWindow> own;
        SUBCASE("another program's window")
        {
            helper.emplace(std::vector<WindowToShow>{{L"plain", L"KvPlace", L"Kv place"}});
            id = helper->get("KvPlace").id;
        }
        SUBCASE("the program's own window")
        {
            own.emplace();
            id = own->id();
            normal_rect_readable = true;
            other_program = false;
        }
        // The two differ in both position and size, so a window left at the start cannot pass for
        // one at the target.
        const Rect start = frame(60, 50, 480, 360);
        const Rect target = frame(140, 110, 520, 340);

        // A window that cannot be read gives a default one, so polling goes on instead of
        // dereferencing none.
        const auto read = [&] {
            return port.window(id).value_or(TopLevelWindow{});
        };
        // Asks for a state and waits until it is there. The wait for handled_so_far matters when
        // the window already has the state, as from maximised to maximised: the poll would hold at
        // once and the normal rectangle be read before the request was carried out. The current
        // rectangle is compared only in the normal state, since in the others it is not the one
        // asked for.
        const auto reach = [&](const Rect& where, ShowState state) {
            REQUIRE(port.place(id, where, state));
            INFO("reaching " << std::string(name(state)) << " at " << where);
            if (other_program)
                REQUIRE(handled_so_far(port, id));
            REQUIRE(wait_until([&] {
                const TopLevelWindow window = read();
                return window.show_state == state &&
                       (state != ShowState::Normal || window.current_rect == where);
            }));
        };

        enum class Start { Normal, Maximized, Minimized, MinimizedFromMaximized };
        struct Case {
            std::string name;
            Start from;
            ShowState to;
        } const cases[] = {
            {"normal to normal", Start::Normal, ShowState::Normal},
            {"normal to maximised", Start::Normal, ShowState::Maximized},
            {"normal to minimised", Start::Normal, ShowState::Minimized},
            {"maximised to normal", Start::Maximized, ShowState::Normal},
            {"maximised to maximised", Start::Maximized, ShowState::Maximized},
            {"maximised to minimised", Start::Maximized, ShowState::Minimized},
            {"minimised to normal", Start::Minimized, ShowState::Normal},
            {"minimised to maximised", Start::Minimized, ShowState::Maximized},
            {"minimised from maximised to normal", Start::MinimizedFromMaximized,
             ShowState::Normal},
        };
        for (const Case& c : cases) {
            CAPTURE(c.name);
            // Each case begins from the same normal rectangle, whatever the case before it left
            // behind.
            reach(start, ShowState::Normal);
            switch (c.from) {
            case Start::Normal:
                break;
            case Start::Maximized:
                reach(start, ShowState::Maximized);
                break;
            case Start::Minimized:
                reach(start, ShowState::Minimized);
                break;
            case Start::MinimizedFromMaximized:
                reach(start, ShowState::Maximized);
                // Windows remembers that a minimised window was maximised, and a plain restore
                // would maximise it again. The placement that follows has to bring it to the
                // normal state all the same.
                REQUIRE(port.minimize(id));
                REQUIRE(wait_until([&] { return read().show_state == ShowState::Minimized; }));
                break;
            }

            reach(target, c.to);
            const TopLevelWindow placed = read();
            if (c.to == ShowState::Normal) {
                CHECK(placed.normal_rect == target);
                // The window is already at the target in its normal state, so there is nothing to
                // restore.
                continue;
            }
            if (c.to == ShowState::Maximized) {
                REQUIRE(placed.current_rect.has_value());
                REQUIRE(placed.monitor.has_value());
                // At least as wide, not equal: the borders of a maximised window reach past the
                // work area.
                CHECK(placed.current_rect->width() >= placed.monitor->work.width());
            }
            // The other branch expects Wine's answer for another program's window and would fail
            // if Wine came to read the real normal rectangle.
            if (normal_rect_readable)
                CHECK(placed.normal_rect == target);
            else
                CHECK(placed.normal_rect == placed.current_rect);

            // Restored by its own program's hand, the window comes back to the target.
            ShowWindowAsync(hwnd_of(placed.id), SW_RESTORE);
            // ShowWindowAsync does not wait for the window's thread, so the result is polled. This
            // also proves the stored normal rectangle where it cannot be read directly.
            CHECK(wait_until([&] {
                const TopLevelWindow window = read();
                return window.show_state == ShowState::Normal && window.current_rect == target;
            }));
        }
    }

    TEST_CASE("a close request gets the program's own answer")
    {
        HelperWindows helper({{L"ignores", L"KvIgnores", L"Kv ignores"},
                              {L"asks", L"KvAsks", L"Kv asks"},
                              {L"closes", L"KvCloses", L"Kv closes"}});
        Win32WindowPort& port = helper.port();

        SUBCASE("a window that ignores it stays")
        {
            const TopLevelWindow ignores = helper.get("KvIgnores");
            REQUIRE(port.request_close(ignores.id));
            // Ignoring a request leaves nothing to see. Without this wait the checks below would
            // hold even before the request had reached the window.
            REQUIRE(handled_so_far(port, ignores.id));
            CHECK(port.window(ignores.id)->visible);
            CHECK_FALSE(helper.find("KvQuestion").has_value());
        }

        SUBCASE("a window that asks shows its question and stays")
        {
            const TopLevelWindow asks = helper.get("KvAsks");
            REQUIRE(port.request_close(asks.id));
            REQUIRE(wait_until([&] { return helper.find("KvQuestion").has_value(); }));
            const TopLevelWindow question = helper.get("KvQuestion");
            // The helper creates the question with the asking window as its owner, so it is a
            // top-level window of its own and appears in the listing.
            CHECK(question.owned);
            CHECK(question.visible);
            CHECK(question.title == "Save changes?");
            const std::optional<TopLevelWindow> still = port.window(asks.id);
            REQUIRE(still.has_value());
            CHECK(still->visible);
        }

        SUBCASE("a window that closes goes, and its program ends after it")
        {
            const TopLevelWindow closes = helper.get("KvCloses");
            REQUIRE(port.request_close(closes.id));
            // Polls for the window's absence, since a destroyed window can no longer answer
            // handled_so_far.
            CHECK(wait_until([&] { return !port.window(closes.id).has_value(); }));
            // The helper leaves its message loop with code 0 half a second after the window
            // closes, although its two other windows are still open. If it were still running
            // after ten seconds, wait would give none and the check would fail.
            CHECK(helper.process().wait(std::chrono::seconds(10)) == std::optional<DWORD>(0));
        }
    }
}
