#include "window_management/x11/proc_processes.h"

#include <QByteArrayView>
#include <QFile>

#include <unordered_set>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Plain system calls relative to /proc rather than Qt's file classes: a layout restore lists
// the processes several times a tick, and Qt's path handling costs more than the reads.
namespace korvane::proc {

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

QByteArray entry_path(qint64 pid, const char* entry)
{
    return QByteArray::number(pid) + '/' + entry;
}

QByteArray read_entry(int proc, qint64 pid, const char* entry)
{
    const int fd = ::openat(proc, entry_path(pid, entry).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t size = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return size > 0 ? QByteArray(buffer, size) : QByteArray();
}

// The value of one variable of the process's starting environment; an empty value when the
// environment does not hold it, none when the environment cannot be read.
std::optional<QString> environment_value(int proc, qint64 pid, const QByteArray& name)
{
    const int fd = ::openat(proc, entry_path(pid, "environ").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray environment;
    char buffer[16384];
    ssize_t size = 0;
    while ((size = ::read(fd, buffer, sizeof buffer)) > 0)
        environment.append(buffer, size);
    ::close(fd);
    if (size < 0)
        return std::nullopt;
    environment.prepend('\0');
    const qsizetype start = environment.indexOf('\0' + name + '=');
    if (start < 0)
        return QString();
    const qsizetype value = start + name.size() + 2;
    const qsizetype end = environment.indexOf('\0', value);
    return QString::fromLocal8Bit(environment.mid(value, end < 0 ? -1 : end - value));
}

// The kernel's login session of the process; empty when the process has none (it was not
// started from a login, or the system keeps no sessions).
QString session_of(int proc, qint64 pid)
{
    const QByteArray id = read_entry(proc, pid, "sessionid").trimmed();
    return id.isEmpty() || id == "4294967295" ? QString() : QString::fromLatin1(id);
}

// A field of /proc/<pid>/stat counted from the state (0) on, after the command name (which may
// itself hold blanks and parentheses): the parent's pid is field 1, the start time field 19.
QByteArrayView stat_field(QByteArrayView stat, int field)
{
    qsizetype start = stat.lastIndexOf(')');
    if (start < 0)
        return {};
    start += 2;
    for (; field > 0 && start > 0; --field)
        start = stat.indexOf(' ', start) + 1;
    if (start <= 0 || start >= stat.size())
        return {};
    const qsizetype end = stat.indexOf(' ', start);
    return stat.sliced(start, (end < 0 ? stat.size() : end) - start);
}

bool owned_by_this_user(int proc, qint64 pid)
{
    struct stat info {};
    return ::fstatat(proc, QByteArray::number(pid).constData(), &info, 0) == 0 &&
           info.st_uid == ::getuid();
}

// The state letter of /proc/<pid>/stat, after the command name in parentheses (which may itself
// hold blanks and parentheses); 0 when the process is gone.
char state_of(int proc, qint64 pid)
{
    const QByteArray stat = read_entry(proc, pid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return 0;
    return stat.at(close + 2);
}

// Where the process runs: its parent, and its display and session, which are read from its
// environment only when the cache holds nothing for this process yet.
void read_placing(int proc, ProcessEntry& entry, ProcessReader::Placings& placings)
{
    const QByteArray stat = read_entry(proc, entry.pid, "stat");
    entry.parent_pid = stat_field(stat, 1).toLongLong();
    const QByteArray started = stat_field(stat, 19).toByteArray();
    ProcessReader::Placing& placing = placings[entry.pid];
    if (started.isEmpty() || placing.started != started) {
        placing.started = started;
        placing.display = environment_value(proc, entry.pid, "DISPLAY");
        placing.session = session_of(proc, entry.pid);
    }
    entry.display = placing.display;
    entry.session = placing.session;
}

std::optional<ProcessEntry> read_process(int proc, qint64 pid, ProcessReader::Placings& placings)
{
    ProcessEntry entry;
    entry.pid = pid;
    char target[4096];
    const ssize_t length =
        ::readlinkat(proc, entry_path(pid, "exe").constData(), target, sizeof target - 1);
    if (length > 0) {
        QString path = QFile::decodeName(QByteArray(target, length));
        // A replaced executable reads as "<path> (deleted)"; its name is still the program's.
        const QLatin1String deleted(" (deleted)");
        if (path.endsWith(deleted))
            path.chop(deleted.size());
        entry.name = path.mid(path.lastIndexOf(u'/') + 1);
        entry.path = path;
        read_placing(proc, entry, placings);
        return entry;
    }
    // Kernel threads and ended processes (zombies) have neither an executable nor a command
    // line; other processes whose executable cannot be read go by their command name.
    if (read_entry(proc, pid, "cmdline").isEmpty())
        return std::nullopt;
    entry.name = QString::fromUtf8(read_entry(proc, pid, "comm")).trimmed();
    if (entry.name.isEmpty())
        return std::nullopt;
    read_placing(proc, entry, placings);
    return entry;
}

} // namespace

std::optional<ProcessEntry> ProcessReader::process(qint64 pid)
{
    const ProcDirectory proc;
    if (pid <= 0 || proc.fd() < 0)
        return std::nullopt;
    return read_process(proc.fd(), pid, placings_);
}

std::vector<ProcessEntry> ProcessReader::own_processes()
{
    std::vector<ProcessEntry> entries;
    DIR* directory = ::opendir("/proc");
    if (directory == nullptr)
        return entries;
    const int proc = ::dirfd(directory);
    std::unordered_set<qint64> listed;
    while (const dirent* item = ::readdir(directory)) {
        char* end = nullptr;
        const long long pid = std::strtoll(item->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || !owned_by_this_user(proc, pid))
            continue;
        if (auto entry = read_process(proc, pid, placings_)) {
            listed.insert(pid);
            entries.push_back(std::move(*entry));
        }
    }
    ::closedir(directory);
    std::erase_if(placings_, [&](const auto& item) { return !listed.count(item.first); });
    return entries;
}

QString session(qint64 pid)
{
    const ProcDirectory proc;
    return pid > 0 && proc.fd() >= 0 ? session_of(proc.fd(), pid) : QString();
}

bool exists(qint64 pid)
{
    const ProcDirectory proc;
    const char state = pid > 0 && proc.fd() >= 0 ? state_of(proc.fd(), pid) : 0;
    return state != 0 && state != 'Z' && state != 'X';
}

bool terminate(qint64 pid)
{
    const ProcDirectory proc;
    if (!exists(pid) || proc.fd() < 0 || !owned_by_this_user(proc.fd(), pid))
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

} // namespace korvane::proc
