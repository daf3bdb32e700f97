#include "platform/x11/proc_processes.h"

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Plain system calls relative to /proc: a layout restore lists the processes several times a
// tick, and every reading here is cheap next to a path walk from the root.
namespace korvane::platform::proc {

namespace {

class ProcDirectory {
public:
    ProcDirectory()
        : fd_(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~ProcDirectory()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ProcDirectory(const ProcDirectory&) = delete;
    ProcDirectory& operator=(const ProcDirectory&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

std::string entry_path(ProcessId pid, const char* entry)
{
    return std::to_string(pid) + '/' + entry;
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string read_entry(int proc, ProcessId pid, const char* entry)
{
    const int fd = ::openat(proc, entry_path(pid, entry).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t size = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return size > 0 ? std::string(buffer, std::size_t(size)) : std::string();
}

// The value of one variable of the process's starting environment; an empty value when the
// environment does not hold it, none when the environment cannot be read.
std::optional<std::string> environment_value(int proc, ProcessId pid, std::string_view name)
{
    const int fd = ::openat(proc, entry_path(pid, "environ").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string environment(1, '\0');
    char buffer[16384];
    ssize_t size = 0;
    while ((size = ::read(fd, buffer, sizeof buffer)) > 0)
        environment.append(buffer, std::size_t(size));
    ::close(fd);
    if (size < 0)
        return std::nullopt;
    std::string wanted(1, '\0');
    wanted.append(name).push_back('=');
    const std::size_t start = environment.find(wanted);
    if (start == std::string::npos)
        return std::string();
    const std::size_t value = start + wanted.size();
    const std::size_t end = environment.find('\0', value);
    return environment.substr(value, end == std::string::npos ? std::string::npos : end - value);
}

// The kernel's login session of the process; empty when the process has none (it was not
// started from a login, or the system keeps no sessions).
std::string session_of(int proc, ProcessId pid)
{
    const std::string entry = read_entry(proc, pid, "sessionid");
    const std::string_view id = trimmed(entry);
    return id == "4294967295" ? std::string() : std::string(id);
}

// A field of /proc/<pid>/stat counted from the state (0) on, after the command name (which may
// itself hold blanks and parentheses): the parent's pid is field 1, the start time field 19.
std::string_view stat_field(std::string_view stat, int field)
{
    std::size_t start = stat.rfind(')');
    if (start == std::string_view::npos)
        return {};
    start += 2;
    for (; field > 0 && start < stat.size(); --field) {
        const std::size_t blank = stat.find(' ', start);
        start = blank == std::string_view::npos ? stat.size() : blank + 1;
    }
    if (start >= stat.size())
        return {};
    const std::size_t end = stat.find(' ', start);
    return stat.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool owned_by_this_user(int proc, ProcessId pid)
{
    struct stat info {};
    return ::fstatat(proc, std::to_string(pid).c_str(), &info, 0) == 0 && info.st_uid == ::getuid();
}

// The state letter of /proc/<pid>/stat, after the command name in parentheses (which may itself
// hold blanks and parentheses); 0 when the process is gone.
char state_of(int proc, ProcessId pid)
{
    const std::string stat = read_entry(proc, pid, "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return 0;
    return stat[close + 2];
}

// Where the process runs: its parent, and its display and session, which are read from its
// environment only when the cache holds nothing for this process yet.
void read_placing(int proc, ProcessInfo& info, ProcessReader::Placings& placings)
{
    const std::string stat = read_entry(proc, info.pid, "stat");
    const std::string_view parent = stat_field(stat, 1);
    if (std::from_chars(parent.data(), parent.data() + parent.size(), info.parent).ec !=
        std::errc())
        info.parent = 0;
    const std::string started(stat_field(stat, 19));
    ProcessReader::Placing& placing = placings[info.pid];
    if (started.empty() || placing.started != started) {
        placing.started = started;
        placing.display = environment_value(proc, info.pid, "DISPLAY");
        placing.session = session_of(proc, info.pid);
    }
    info.display = placing.display;
    info.session = placing.session;
}

std::optional<ProcessInfo> read_process(int proc, ProcessId pid, ProcessReader::Placings& placings)
{
    ProcessInfo info;
    info.pid = pid;
    char target[4096];
    const ssize_t length =
        ::readlinkat(proc, entry_path(pid, "exe").c_str(), target, sizeof target - 1);
    if (length > 0) {
        std::string path(target, std::size_t(length));
        // A replaced executable reads as "<path> (deleted)"; its name is still the program's.
        constexpr std::string_view deleted = " (deleted)";
        if (path.ends_with(deleted))
            path.resize(path.size() - deleted.size());
        info.name = path.substr(path.rfind('/') + 1);
        info.path = std::move(path);
        read_placing(proc, info, placings);
        return info;
    }
    // Kernel threads and ended processes (zombies) have neither an executable nor a command
    // line; other processes whose executable cannot be read go by their command name.
    if (read_entry(proc, pid, "cmdline").empty())
        return std::nullopt;
    info.name = trimmed(read_entry(proc, pid, "comm"));
    if (info.name.empty())
        return std::nullopt;
    read_placing(proc, info, placings);
    return info;
}

} // namespace

std::optional<ProcessInfo> ProcessReader::process(ProcessId pid)
{
    const ProcDirectory proc;
    if (pid <= 0 || proc.fd() < 0)
        return std::nullopt;
    return read_process(proc.fd(), pid, placings_);
}

std::vector<ProcessInfo> ProcessReader::own_processes()
{
    std::vector<ProcessInfo> found;
    DIR* directory = ::opendir("/proc");
    if (directory == nullptr)
        return found;
    const int proc = ::dirfd(directory);
    std::unordered_set<ProcessId> listed;
    while (const dirent* item = ::readdir(directory)) {
        char* end = nullptr;
        const long long pid = std::strtoll(item->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || !owned_by_this_user(proc, pid))
            continue;
        if (auto info = read_process(proc, pid, placings_)) {
            listed.insert(pid);
            found.push_back(std::move(*info));
        }
    }
    ::closedir(directory);
    std::erase_if(placings_, [&](const auto& item) { return !listed.count(item.first); });
    return found;
}

std::string session(ProcessId pid)
{
    const ProcDirectory proc;
    return pid > 0 && proc.fd() >= 0 ? session_of(proc.fd(), pid) : std::string();
}

bool exists(ProcessId pid)
{
    const ProcDirectory proc;
    const char state = pid > 0 && proc.fd() >= 0 ? state_of(proc.fd(), pid) : 0;
    return state != 0 && state != 'Z' && state != 'X';
}

Termination terminate(ProcessId pid)
{
    const ProcDirectory proc;
    if (!exists(pid))
        return Termination::Gone;
    if (proc.fd() < 0 || !owned_by_this_user(proc.fd(), pid))
        return Termination::AccessDenied;
    if (::kill(static_cast<pid_t>(pid), SIGTERM) == 0)
        return Termination::Ended;
    return errno == ESRCH ? Termination::Gone : Termination::AccessDenied;
}

} // namespace korvane::platform::proc
