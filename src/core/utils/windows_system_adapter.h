#pragma once

#include "core/utils/qt_system_adapter.h"

namespace korvane {

// Windows: the registry, environment expansion and the shell's "open" action through Win32.
class WindowsSystemAdapter : public QtSystemAdapter {
public:
    explicit WindowsSystemAdapter(UrlOpener open_url)
        : QtSystemAdapter(Platform::Windows, std::move(open_url))
    {
    }

    std::optional<QString> read_registry_string(RegistryRoot root, const QString& key,
                                                const QString& value_name) override;
    QString expand_environment(const QString& text) override;
    void shell_open(const QString& path) override;
};

} // namespace korvane
