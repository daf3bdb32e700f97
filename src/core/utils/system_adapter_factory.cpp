#include "core/utils/system_adapter.h"

#ifdef Q_OS_WIN
#include "core/utils/windows_system_adapter.h"
#else
#include "core/utils/qt_system_adapter.h"
#endif

namespace korvane {

std::unique_ptr<SystemAdapter> make_platform_system_adapter(UrlOpener open_url)
{
#if defined(Q_OS_WIN)
    return std::make_unique<WindowsSystemAdapter>(std::move(open_url));
#elif defined(Q_OS_MACOS)
    return std::make_unique<QtSystemAdapter>(Platform::MacOS, std::move(open_url));
#else
    return std::make_unique<QtSystemAdapter>(Platform::Other, std::move(open_url));
#endif
}

} // namespace korvane
