#include "window_management/window_helpers.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/utils/system_adapter.h"
#include "core/utils/xdg_applications.h"
#include "window_management/window_manager_factory.h"

#include "window_management/desktop_window_manager.h"

#include <QFileInfo>

#include <chrono>

namespace korvane {

namespace {

constexpr std::chrono::milliseconds XDG_SETTINGS_TIME_LIMIT{2000};

} // namespace

bool minimize_all_windows(WindowManager& manager)
{
    auto* desktop = dynamic_cast<DesktopWindowManager*>(&manager);
    if (desktop == nullptr)
        return false;
    try {
        desktop->minimize_other_windows();
        return true;
    } catch (const std::exception& error) {
        logging::console_print(
            QStringLiteral("Failed to minimize windows: %1").arg(QString::fromUtf8(error.what())));
        return false;
    }
}

bool minimize_all_windows()
{
    return minimize_all_windows(get_manager());
}

std::optional<QString> get_default_browser()
{
    SystemAdapter& system = system_adapter();
    if (system.platform() != Platform::Other)
        return std::nullopt;
    try {
        const CommandOutcome outcome =
            system.run_command(QStringLiteral("xdg-settings"),
                               {QStringLiteral("get"), QStringLiteral("default-web-browser")},
                               XDG_SETTINGS_TIME_LIMIT);
        const QString id = outcome.standard_output.trimmed();
        if (!outcome.succeeded() || id.isEmpty())
            return std::nullopt;
        const auto entry = find_desktop_entry(id);
        if (!entry)
            return std::nullopt;
        const QStringList command = desktop_entry_command(*entry, QString());
        const QString program = QFileInfo(command.value(0)).fileName();
        return program.isEmpty() ? std::nullopt : std::optional(program);
    } catch (const SystemCallError&) {
        return std::nullopt; // no xdg-settings
    } catch (const ValueError&) {
        return std::nullopt; // an Exec line that names no program
    }
}

} // namespace korvane
