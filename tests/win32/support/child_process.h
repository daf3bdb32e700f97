#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Programs that the tests start as processes of their own.
namespace korvane::test {

// The command line that hands `arguments` to a program unchanged, quoted the way the C runtime
// and CommandLineToArgvW split it again; the first argument is the program.
std::wstring command_line(const std::vector<std::wstring>& arguments);

// The helper program that shows windows for the tests (it lies beside the test program).
std::wstring helper_path();

// A started program; one still running at the end is ended.
class ChildProcess {
public:
    ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    DWORD pid() const { return pid_; }
    // The exit code, or none when the program is still running after `timeout`.
    std::optional<DWORD> wait(std::chrono::milliseconds timeout);

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// Runs a program to its end and returns its exit code.
DWORD run(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Polls `condition` until it holds or `timeout` passes, handling this thread's window messages
// meanwhile (the tests' own windows need them); true when it held.
template <typename Condition>
bool wait_until(Condition condition,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Sleep(15);
    }
}

} // namespace korvane::test
