/*
 * Starts programs for the tests and waits for them with a time limit. The arguments are quoted
 * into one command line, which the child splits again. The process handle stays open until the
 * ChildProcess is destroyed, so the exit code can still be read after the child has finished.
 */
#include "support/child_process.h"

#include <stdexcept>

namespace korvane::test {

namespace {

// Backslashes are literal unless they come before a double quote, where each pair stands for one
// backslash; an argument with white space or quotes is enclosed in quotes.
std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the pending backslashes are doubled and one more escapes the quote: two
        // become five. Before other characters they stay as they are, so C:\Kv Dir keeps its
        // single one.
        text.append(character == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += character;
    }
    // The closing quote comes next, so trailing backslashes are doubled; a single one would escape
    // that quote.
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

} // namespace

std::wstring command_line(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (const std::wstring& argument : arguments) {
        if (!line.empty())
            line += L' ';
        line += quoted(argument);
    }
    return line;
}

std::wstring helper_path()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"win32_test_helper.exe";
}

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments)
{
    std::vector<std::wstring> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // CreateProcessW may write into its command line, so it gets a mutable string.
    std::wstring line = command_line(all);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // The program is found from the command line's first item, as a shell would find it.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        throw std::runtime_error("cannot start a child process");
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    pid_ = started.dwProcessId;
}

ChildProcess::~ChildProcess()
{
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
        // TerminateProcess returns before the process is gone; the wait gives it up to five
        // seconds to go, so the next test does not meet its windows.
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

std::optional<DWORD> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    if (WaitForSingleObject(process_, DWORD(timeout.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

DWORD run(const std::wstring& program, const std::vector<std::wstring>& arguments)
{
    ChildProcess child(program, arguments);
    const std::optional<DWORD> code = child.wait(std::chrono::seconds(30));
    if (!code)
        throw std::runtime_error("a child process did not finish");
    return *code;
}

} // namespace korvane::test
