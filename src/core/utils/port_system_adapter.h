#pragma once

#include "core/utils/qt_system_adapter.h"
#include "platform/port/system_port.h"

#include <memory>

namespace korvane {

// Qt's system calls, with the registry, environment expansion and the shell's "open" of the
// platform's system port (Windows).
class PortSystemAdapter final : public QtSystemAdapter {
public:
    PortSystemAdapter(Platform platform, UrlOpener open_url,
                      std::unique_ptr<platform::SystemPort> port);

    std::optional<QString> read_registry_string(RegistryRoot root, const QString& key,
                                                const QString& value_name) override;
    QString expand_environment(const QString& text) override;
    void shell_open(const QString& path) override;

private:
    std::unique_ptr<platform::SystemPort> port_;
};

} // namespace korvane
