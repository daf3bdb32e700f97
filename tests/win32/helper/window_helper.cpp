// Another program for the Win32 platform tests to find, move and close: it shows the top-level
// windows that its command line names and answers a close request the way each is told to.
//
//   win32_test_helper.exe [KIND CLASS TITLE]...
//
// KIND is one of
//   plain    closes when asked, as any window does
//   closes   closes when asked, and the program exits half a second later (as one that saves
//            its work before it quits)
//   asks     shows a question window that it owns and keeps its own window
//   ignores  keeps its window
//   owned    a window owned by the window before it
//   hidden   never shown
// Every window answers the message WM_APP n by ending its title in " [answered n]": whatever
// was handed to the window before has been handled once the title says so. With no windows named
// the program waits until it is ended.
#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <iterator>
#include <string>

namespace {

enum class Kind { Plain, Closes, Asks, Ignores, Owned, Hidden };

constexpr wchar_t QUESTION_CLASS[] = L"KvQuestion";
constexpr UINT EXIT_DELAY_MS = 500;

bool parse_kind(const wchar_t* text, Kind& kind)
{
    const struct {
        const wchar_t* name;
        Kind kind;
    } kinds[] = {{L"plain", Kind::Plain},     {L"closes", Kind::Closes}, {L"asks", Kind::Asks},
                 {L"ignores", Kind::Ignores}, {L"owned", Kind::Owned},   {L"hidden", Kind::Hidden}};
    for (const auto& known : kinds) {
        if (std::wcscmp(text, known.name) == 0) {
            kind = known.kind;
            return true;
        }
    }
    return false;
}

Kind kind_of(HWND hwnd)
{
    return static_cast<Kind>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void ask(HWND hwnd)
{
    HWND question = CreateWindowExW(0, QUESTION_CLASS, L"Save changes?",
                                    WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CW_USEDEFAULT,
                                    CW_USEDEFAULT, 300, 150, hwnd, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(question, GWLP_USERDATA, LONG_PTR(Kind::Ignores));
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CLOSE:
        switch (kind_of(hwnd)) {
        case Kind::Closes:
            DestroyWindow(hwnd);
            SetTimer(nullptr, 0, EXIT_DELAY_MS, nullptr);
            return 0;
        case Kind::Asks:
            ask(hwnd);
            return 0;
        case Kind::Ignores:
            return 0;
        default:
            break;
        }
        break;
    case WM_APP: {
        wchar_t title[512];
        const int length = GetWindowTextW(hwnd, title, int(std::size(title)));
        std::wstring text(title, std::size_t(length));
        text = text.substr(0, text.find(L" [answered "));
        SetWindowTextW(hwnd, (text + L" [answered " + std::to_wstring(wparam) + L"]").c_str());
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void register_class(const wchar_t* name)
{
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = name;
    RegisterClassExW(&window_class); // a class named twice is registered once
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || (count - 1) % 3 != 0)
        return 2;
    register_class(QUESTION_CLASS);
    HWND previous = nullptr;
    for (int i = 1; i + 2 < count; i += 3) {
        Kind kind = Kind::Plain;
        if (!parse_kind(arguments[i], kind))
            return 2;
        register_class(arguments[i + 1]);
        HWND owner = kind == Kind::Owned ? previous : nullptr;
        HWND hwnd = CreateWindowExW(0, arguments[i + 1], arguments[i + 2], WS_OVERLAPPEDWINDOW,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, owner, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        if (hwnd == nullptr)
            return 3;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(kind));
        if (kind != Kind::Hidden)
            ShowWindow(hwnd, SW_SHOWNORMAL);
        previous = hwnd;
    }
    LocalFree(arguments);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr)
            return 0; // the delay after a closing window
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
