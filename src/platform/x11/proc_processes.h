#pragma once

#include "platform/port/system_port.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The user's own processes as /proc shows them. Other users' processes are never listed or
// signalled, whatever this program's rights.
namespace korvane::platform::proc {

// Reads the processes of this user. A process's display and session come from its environment,
// whose reading costs far more than the rest of a listing; they are read once and kept while the
// same process (pid and start time) runs.
class ProcessReader {
public:
    // The running processes of this user, in /proc's order; kernel threads and processes that
    // have already ended (zombies) are left out.
    std::vector<ProcessInfo> own_processes();

    // The process's executable name and full path (from its exe link, "" when that cannot be
    // read), the name falling back to the command name, its parent, the DISPLAY of its
    // environment and its login session; none when the process is gone.
    std::optional<ProcessInfo> process(ProcessId pid);

    struct Placing {
        std::string started; // the start time, in clock ticks since boot
        std::optional<std::string> display;
        std::string session;
    };
    using Placings = std::unordered_map<ProcessId, Placing>;

private:
    Placings placings_;
};

// The login session of the process (the kernel's audit session); empty when it has none.
std::string session(ProcessId pid);

// True while the process runs (a zombie has ended).
bool exists(ProcessId pid);

// Sends SIGTERM, only to a running process of this user.
Termination terminate(ProcessId pid);

} // namespace korvane::platform::proc
