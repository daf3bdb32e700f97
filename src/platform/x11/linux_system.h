#pragma once

#include "platform/port/system_port.h"
#include "platform/x11/proc_processes.h"

#include <string>

// The system services of Linux and the like: the user's processes from /proc and the desktop
// this program shows its windows on. There is no registry and no %NAME% syntax here, and files
// are opened above this layer, through the desktop's default applications (xdg-open).
namespace korvane::platform {

class LinuxSystem final : public SystemPort {
public:
    // `display`: the X display this program's windows are on (":1").
    explicit LinuxSystem(std::string display);

    std::vector<ProcessInfo> processes() override;
    std::optional<ProcessInfo> process(ProcessId pid) override;
    bool process_exists(ProcessId pid) override;
    // SIGTERM, sent only to a running process of this user.
    Termination terminate_process(ProcessId pid) override;
    ProcessId own_process_id() override;
    DesktopSession desktop_session() override;

    std::optional<std::string> read_registry_string(RegistryRoot root, const std::string& key,
                                                    const std::string& value_name) override;
    std::string expand_environment(const std::string& text) override;
    std::optional<Failure> shell_open(const std::string& path) override;

private:
    std::string display_;
    proc::ProcessReader reader_;
};

} // namespace korvane::platform
