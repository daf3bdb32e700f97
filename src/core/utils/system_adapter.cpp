#include "core/utils/system_adapter.h"

namespace korvane {

namespace {

SystemAdapter* installed_adapter = nullptr;

} // namespace

SystemAdapter& system_adapter()
{
    if (installed_adapter)
        return *installed_adapter;
    static const std::unique_ptr<SystemAdapter> platform_adapter = make_platform_system_adapter();
    return *platform_adapter;
}

void set_system_adapter(SystemAdapter* adapter)
{
    installed_adapter = adapter;
}

} // namespace korvane
