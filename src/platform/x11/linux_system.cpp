#include "platform/x11/linux_system.h"

#include <unistd.h>

namespace korvane::platform {

LinuxSystem::LinuxSystem(std::string display)
    : display_(std::move(display))
{
}

std::vector<ProcessInfo> LinuxSystem::processes()
{
    return reader_.own_processes();
}

std::optional<ProcessInfo> LinuxSystem::process(ProcessId pid)
{
    return reader_.process(pid);
}

bool LinuxSystem::process_exists(ProcessId pid)
{
    return proc::exists(pid);
}

Termination LinuxSystem::terminate_process(ProcessId pid)
{
    return proc::terminate(pid);
}

ProcessId LinuxSystem::own_process_id()
{
    return ::getpid();
}

DesktopSession LinuxSystem::desktop_session()
{
    return {display_, proc::session(::getpid())};
}

std::optional<std::string> LinuxSystem::read_registry_string(RegistryRoot, const std::string&,
                                                             const std::string&)
{
    return std::nullopt;
}

std::string LinuxSystem::expand_environment(const std::string& text)
{
    return text;
}

std::optional<Failure> LinuxSystem::shell_open(const std::string&)
{
    return Failure{"this platform has no shell open: files are opened through the desktop's "
                   "default applications"};
}

} // namespace korvane::platform
