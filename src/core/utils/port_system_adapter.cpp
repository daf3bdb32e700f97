#include "core/utils/port_system_adapter.h"

#include <QDir>

namespace korvane {

PortSystemAdapter::PortSystemAdapter(Platform platform, UrlOpener open_url,
                                     std::unique_ptr<platform::SystemPort> port)
    : QtSystemAdapter(platform, std::move(open_url))
    , port_(std::move(port))
{
}

std::optional<QString> PortSystemAdapter::read_registry_string(RegistryRoot root,
                                                               const QString& key,
                                                               const QString& value_name)
{
    const std::optional<std::string> value =
        port_->read_registry_string(root, key.toStdString(), value_name.toStdString());
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

QString PortSystemAdapter::expand_environment(const QString& text)
{
    return QString::fromStdString(port_->expand_environment(text.toStdString()));
}

void PortSystemAdapter::shell_open(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (const std::optional<platform::Failure> failure = port_->shell_open(native.toStdString()))
        throw SystemCallError(
            QStringLiteral("%1: '%2'").arg(QString::fromStdString(failure->message), native));
}

} // namespace korvane
