#pragma once

#include "window_management/window_system.h"

#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

// The user's own processes as /proc shows them. Other users' processes are never listed or
// signalled, whatever this program's rights.
namespace korvane::proc {

// Reads the processes of this user. A process's display and session come from its environment,
// whose reading costs far more than the rest of a listing; they are read once and kept while the
// same process (pid and start time) runs.
class ProcessReader {
public:
    // The running processes of this user, in /proc's order; kernel threads and processes that
    // have already ended (zombies) are left out.
    std::vector<ProcessEntry> own_processes();

    // The process's executable name and full path (from its exe link, "" when that cannot be
    // read), the name falling back to the command name, its parent, the DISPLAY of its
    // environment and its login session; none when the process is gone.
    std::optional<ProcessEntry> process(qint64 pid);

    struct Placing {
        QByteArray started; // the start time, in clock ticks since boot
        std::optional<QString> display;
        QString session;
    };
    using Placings = std::unordered_map<qint64, Placing>;

private:
    Placings placings_;
};

// The login session of the process (the kernel's audit session); empty when it has none.
QString session(qint64 pid);

// True while the process runs (a zombie has ended).
bool exists(qint64 pid);

// Sends SIGTERM, only to a running process of this user; false otherwise.
bool terminate(qint64 pid);

} // namespace korvane::proc
