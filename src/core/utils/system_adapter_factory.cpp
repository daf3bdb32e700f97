#include "core/utils/system_adapter.h"

#include "core/utils/qt_system_adapter.h"

#ifdef Q_OS_WIN
#include "core/utils/port_system_adapter.h"
#include "platform/win32/win32_system.h"
#endif

namespace korvane {

std::unique_ptr<SystemAdapter> make_platform_system_adapter(UrlOpener open_url)
{
#if defined(Q_OS_WIN)
    return std::make_unique<PortSystemAdapter>(Platform::Windows, std::move(open_url),
                                               std::make_unique<platform::Win32System>());
#elif defined(Q_OS_MACOS)
    return std::make_unique<QtSystemAdapter>(Platform::MacOS, std::move(open_url));
#else
    return std::make_unique<QtSystemAdapter>(Platform::Other, std::move(open_url));
#endif
}

} // namespace korvane
