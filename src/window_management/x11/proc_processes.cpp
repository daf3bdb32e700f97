#include "window_management/x11/proc_processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::proc {

namespace {

QString proc_path(qint64 pid, const char* entry)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

QByteArray read_small_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

bool owned_by_this_user(qint64 pid)
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(QStringLiteral("/proc/%1").arg(pid));
    return ::stat(path.constData(), &info) == 0 && info.st_uid == ::getuid();
}

// The state letter of /proc/<pid>/stat, after the command name in parentheses (which may itself
// hold blanks and parentheses); 0 when the process is gone.
char state_of(qint64 pid)
{
    const QByteArray stat = read_small_file(proc_path(pid, "stat"));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return 0;
    return stat.at(close + 2);
}

} // namespace

std::optional<ProcessEntry> process(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    ProcessEntry entry;
    entry.pid = pid;
    // A replaced executable reads as "<path> (deleted)"; its name is still the program's.
    QString path = QFile::symLinkTarget(proc_path(pid, "exe"));
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    if (!path.isEmpty()) {
        entry.path = path;
        entry.name = QFileInfo(path).fileName();
        return entry;
    }
    // Kernel threads have neither an executable nor a command line.
    if (read_small_file(proc_path(pid, "cmdline")).isEmpty())
        return std::nullopt;
    entry.name = QString::fromUtf8(read_small_file(proc_path(pid, "comm"))).trimmed();
    if (entry.name.isEmpty())
        return std::nullopt;
    return entry;
}

std::vector<ProcessEntry> own_processes()
{
    std::vector<ProcessEntry> entries;
    const QStringList names =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        bool numeric = false;
        const qint64 pid = name.toLongLong(&numeric);
        if (!numeric || !owned_by_this_user(pid) || state_of(pid) == 'Z')
            continue;
        if (auto entry = process(pid))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

bool exists(qint64 pid)
{
    const char state = pid > 0 ? state_of(pid) : 0;
    return state != 0 && state != 'Z' && state != 'X';
}

bool terminate(qint64 pid)
{
    if (!exists(pid) || !owned_by_this_user(pid))
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

} // namespace korvane::proc
