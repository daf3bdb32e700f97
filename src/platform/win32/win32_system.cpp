#include "platform/win32/win32_system.h"

#include "platform/win32/win32_text.h"

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <limits>
#include <memory>

namespace korvane::platform {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<HKEY__, KeyCloser>;

// Process ids are 32-bit on Windows; anything else names no process.
std::optional<DWORD> to_pid(ProcessId pid)
{
    if (pid <= 0 || pid > ProcessId(std::numeric_limits<DWORD>::max()))
        return std::nullopt;
    return DWORD(pid);
}

Handle open_process(DWORD access, DWORD pid)
{
    return Handle(OpenProcess(access, FALSE, pid));
}

// The full path of the executable; "" when the process may not be opened (an elevated one, a
// protected one) or has exited.
std::string executable_path(DWORD pid)
{
    const Handle process = open_process(PROCESS_QUERY_LIMITED_INFORMATION, pid);
    if (!process)
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = DWORD(path.size());
        if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &length)) {
            path.resize(length);
            return win32::to_utf8(path);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

std::string session_of(DWORD pid)
{
    DWORD session = 0;
    if (!ProcessIdToSessionId(pid, &session))
        return {};
    return std::to_string(session);
}

ProcessInfo to_info(const PROCESSENTRY32W& entry)
{
    ProcessInfo info;
    info.pid = entry.th32ProcessID;
    info.name = win32::to_utf8(entry.szExeFile);
    info.path = executable_path(entry.th32ProcessID);
    info.parent = entry.th32ParentProcessID;
    info.session = session_of(entry.th32ProcessID);
    return info;
}

// Walks the system's process list; `visit` returns false to stop.
template <typename Visit> void for_each_process(Visit visit)
{
    const HANDLE listing = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    const Handle snapshot(listing);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID != 0 && !visit(entry))
            return;
    }
}

HKEY root_key(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RegistryRoot::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case RegistryRoot::CurrentUser:
        break;
    }
    return HKEY_CURRENT_USER;
}

} // namespace

std::vector<ProcessInfo> Win32System::processes()
{
    std::vector<ProcessInfo> found;
    for_each_process([&](const PROCESSENTRY32W& entry) {
        found.push_back(to_info(entry));
        return true;
    });
    return found;
}

std::optional<ProcessInfo> Win32System::process(ProcessId pid)
{
    std::optional<ProcessInfo> found;
    for_each_process([&](const PROCESSENTRY32W& entry) {
        if (ProcessId(entry.th32ProcessID) != pid)
            return true;
        found = to_info(entry);
        return false;
    });
    return found;
}

// A process that has exited is still there to OpenProcess while anyone holds a handle to it;
// its handle is signalled then.
bool Win32System::process_exists(ProcessId pid)
{
    const std::optional<DWORD> id = to_pid(pid);
    if (!id)
        return false;
    const Handle process = open_process(SYNCHRONIZE, *id);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

Termination Win32System::terminate_process(ProcessId pid)
{
    const std::optional<DWORD> id = to_pid(pid);
    if (!id)
        return Termination::Gone;
    const Handle process = open_process(PROCESS_TERMINATE | SYNCHRONIZE, *id);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED ? Termination::AccessDenied
                                                     : Termination::Gone;
    // A process that has exited but is still held open is gone: Windows refuses to terminate it
    // with "access denied", Wine reports success.
    const auto exited = [&] {
        return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
    };
    if (exited())
        return Termination::Gone;
    if (TerminateProcess(process.get(), 1))
        return Termination::Ended;
    return exited() ? Termination::Gone : Termination::AccessDenied;
}

ProcessId Win32System::own_process_id()
{
    return GetCurrentProcessId();
}

DesktopSession Win32System::desktop_session()
{
    return {"", session_of(GetCurrentProcessId())};
}

std::optional<std::string> Win32System::read_registry_string(RegistryRoot root,
                                                             const std::string& key,
                                                             const std::string& value_name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root_key(root), win32::to_wide(key).c_str(), 0, KEY_QUERY_VALUE, &opened) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const Key handle(opened);
    const std::wstring name = win32::to_wide(value_name);
    std::wstring value(64, L'\0');
    for (;;) {
        DWORD type = 0;
        DWORD bytes = DWORD(value.size() * sizeof(wchar_t));
        const LSTATUS status = RegQueryValueExW(handle.get(), name.c_str(), nullptr, &type,
                                                reinterpret_cast<BYTE*>(value.data()), &bytes);
        if (status == ERROR_MORE_DATA) {
            value.resize(bytes / sizeof(wchar_t) + 1);
            continue;
        }
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        // The stored data may or may not end in a null character.
        value.resize(bytes / sizeof(wchar_t));
        while (!value.empty() && value.back() == L'\0')
            value.pop_back();
        return win32::to_utf8(value);
    }
}

std::string Win32System::expand_environment(const std::string& text)
{
    const std::wstring source = win32::to_wide(text);
    std::wstring expanded(source.size() + 1, L'\0');
    for (;;) {
        const DWORD needed =
            ExpandEnvironmentStringsW(source.c_str(), expanded.data(), DWORD(expanded.size()));
        if (needed == 0)
            return text;
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1); // less the terminating null character
            return win32::to_utf8(expanded);
        }
        expanded.resize(needed);
    }
}

std::optional<Failure> Win32System::shell_open(const std::string& path)
{
    const std::wstring file = win32::to_wide(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return std::nullopt;
    return Failure{win32::error_text(GetLastError())};
}

} // namespace korvane::platform
