#pragma once

#include "platform/port/system_port.h"

// The processes, the registry, the environment and the shell of Windows. Names and paths are
// handed to the system as they are: nothing here builds a command line.
namespace korvane::platform {

class Win32System final : public SystemPort {
public:
    // The process list leaves out the idle process: its id 0 means "unknown" to the port.
    std::vector<ProcessInfo> processes() override;
    std::optional<ProcessInfo> process(ProcessId pid) override;
    bool process_exists(ProcessId pid) override;
    Termination terminate_process(ProcessId pid) override;
    ProcessId own_process_id() override;
    // The session is the Windows session id; Windows has no display to name.
    DesktopSession desktop_session() override;

    // REG_SZ and REG_EXPAND_SZ values, the latter as written (expand_environment expands them).
    std::optional<std::string> read_registry_string(RegistryRoot root, const std::string& key,
                                                    const std::string& value_name) override;
    std::string expand_environment(const std::string& text) override;
    // ShellExecuteEx's "open", without the shell's own error boxes. It returns once the shell has
    // started the handler, not when the handler's window is up. The calling thread should have
    // COM initialised, as Qt's GUI thread has: some handlers are shell extensions.
    std::optional<Failure> shell_open(const std::string& path) override;
};

} // namespace korvane::platform
