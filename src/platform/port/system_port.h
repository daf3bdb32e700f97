#pragma once

#include "platform/port/geometry.h"

#include <optional>
#include <string>
#include <vector>

// The system services of one platform that finding, opening and closing applications need: the
// processes, the default-application records (the Windows registry), environment expansion and
// the shell's "open". Texts are UTF-8; names and paths given here are data, passed to the system
// as they are, never through a shell or a command line of their own.
namespace korvane::platform {

struct ProcessInfo {
    ProcessId pid = 0;
    std::string name; // the executable's file name ("vlc.exe", "evince")
    std::string path; // its full path, "" when it cannot be read
    ProcessId parent = 0;
    // The display its environment names (DISPLAY), "" when it names none; none when the
    // environment cannot be read or the platform has no such thing.
    std::optional<std::string> display;
    std::string session; // the login session it belongs to, "" when unknown
};

// Where this program runs: its display and its login session.
struct DesktopSession {
    std::string display;
    std::string session;
};

enum class Termination { Ended, Gone, AccessDenied };

enum class RegistryRoot { CurrentUser, ClassesRoot, LocalMachine };

// A call that failed, with the system's own text.
struct Failure {
    std::string message;
};

class SystemPort {
public:
    virtual ~SystemPort() = default;

    // The processes this program may see, in the platform's listing order. A process whose
    // executable cannot be read (another user's, an elevated one) is listed with an empty path.
    virtual std::vector<ProcessInfo> processes() = 0;
    virtual std::optional<ProcessInfo> process(ProcessId pid) = 0;
    virtual bool process_exists(ProcessId pid) = 0;
    virtual Termination terminate_process(ProcessId pid) = 0;
    virtual ProcessId own_process_id() = 0;
    virtual DesktopSession desktop_session() = 0;

    // A string value of a registry key; an empty value name reads the key's default value. None
    // when it cannot be read, and always off Windows.
    virtual std::optional<std::string> read_registry_string(RegistryRoot root,
                                                            const std::string& key,
                                                            const std::string& value_name) = 0;
    // %NAME% references replaced by the variables' values; unknown ones stay as written.
    virtual std::string expand_environment(const std::string& text) = 0;
    // The shell's default "open" action for a file; the failure carries the system's text.
    virtual std::optional<Failure> shell_open(const std::string& path) = 0;
};

} // namespace korvane::platform
