#include "core/utils/open_item.h"

#include "core/errors.h"
#include "core/utils/app_tables.h"
#include "core/utils/default_apps.h"
#include "core/utils/desktop_entry.h"
#include "core/utils/paths.h"
#include "core/utils/system_adapter.h"
#include "core/utils/windows_paths.h"
#include "core/utils/xdg_applications.h"

namespace korvane {

namespace {

// Long enough for a launcher to report a file it cannot open; a launcher still running then
// has handed the file to an application that runs in its foreground.
constexpr std::chrono::seconds LAUNCHER_WAIT{3};

// Directories this many levels below a program folder are still searched, deeper ones are not.
constexpr int EXE_SEARCH_DEPTH = 4;

const char* const PROGRAM_FOLDER_VARIABLES[] = {"PROGRAMFILES", "PROGRAMFILES(X86)",
                                                "LOCALAPPDATA"};

OpenResult failure(const QString& message)
{
    return {false, message, std::nullopt};
}

OpenResult started(qint64 pid)
{
    OpenResult result;
    if (pid > 0)
        result.pid = pid;
    return result;
}

// Top-down walk from a program folder: each directory's files first, then its subdirectories in
// listed order; unreadable directories are passed over.
std::optional<QString> find_in_tree(SystemAdapter& system, const QString& directory,
                                    const QString& exe_name, int depth)
{
    const std::optional<DirectoryEntries> entries = system.list_directory(directory);
    if (!entries)
        return std::nullopt;
    for (const QString& file : entries->files) {
        if (file.compare(exe_name, Qt::CaseInsensitive) == 0)
            return windows_join(directory, exe_name);
    }
    if (depth == EXE_SEARCH_DEPTH)
        return std::nullopt;
    for (const QString& subdirectory : entries->directories) {
        if (auto found =
                find_in_tree(system, windows_join(directory, subdirectory), exe_name, depth + 1))
            return found;
    }
    return std::nullopt;
}

OpenResult finish_launcher(const CommandOutcome& outcome, const QString& fallback_message)
{
    if (!outcome.finished || outcome.succeeded())
        return {};
    const QString message = outcome.standard_error.trimmed();
    return failure(message.isEmpty() ? fallback_message : message);
}

OpenResult open_on_macos(SystemAdapter& system, const QString& path,
                         const std::optional<QString>& app_name)
{
    QStringList arguments;
    if (app_name) {
        const QString bundle =
            app_name->endsWith(u".app") ? *app_name : *app_name + QStringLiteral(".app");
        arguments << QStringLiteral("-a") << bundle;
    }
    arguments << path;
    const CommandOutcome outcome = system.run_command(QStringLiteral("open"), arguments,
                                                      LAUNCHER_WAIT, OnTimeLimit::LeaveRunning);
    return finish_launcher(outcome, app_name
                                        ? QStringLiteral("Failed to open with %1").arg(*app_name)
                                        : QStringLiteral("Failed to open file"));
}

OpenResult open_on_windows(SystemAdapter& system, const QString& path,
                           const std::optional<QString>& app_name)
{
    try {
        if (app_name) {
            const bool absolute = is_absolute_windows_path(*app_name);
            const std::optional<QString> executable =
                absolute ? *app_name : _find_exe_on_windows(*app_name);
            if (executable) {
                // The registered default keeps its own command line (arguments, DDE) when the
                // shell opens the file.
                const std::optional<QString> registered =
                    absolute ? std::nullopt
                             : _get_windows_default_app_for_ext(path_extension(path));
                if (registered &&
                    registered->compare(windows_file_name(*executable), Qt::CaseInsensitive) == 0) {
                    system.shell_open(path);
                    return {};
                }
                return started(system.start_detached(*executable, {path}));
            }
        }
        system.shell_open(path);
        return {};
    } catch (const SystemCallError& e) {
        return failure(e.message());
    }
}

OpenResult open_with_xdg_open(SystemAdapter& system, const QString& path)
{
    const CommandOutcome outcome = system.run_command(QStringLiteral("xdg-open"), {path},
                                                      LAUNCHER_WAIT, OnTimeLimit::LeaveRunning);
    return finish_launcher(outcome, QStringLiteral("Failed to open file"));
}

// A named application that is an installed desktop entry is started directly with the file;
// any other name (one carried over from another platform) leaves the choice to xdg-open.
OpenResult open_on_freedesktop(SystemAdapter& system, const QString& path,
                               const std::optional<QString>& app_name)
{
    const std::optional<DesktopEntry> entry =
        app_name ? find_desktop_entry(*app_name) : std::nullopt;
    if (!entry)
        return open_with_xdg_open(system, path);
    try {
        QStringList arguments = desktop_entry_command(*entry, path);
        const QString program = arguments.takeFirst();
        return started(system.start_detached(program, arguments));
    } catch (const ValueError& e) {
        return failure(e.message());
    } catch (const SystemCallError& e) {
        return failure(e.message());
    }
}

} // namespace

OpenResult open_in_default_app(const QString& path, const std::optional<QString>& app_name)
{
    SystemAdapter& system = system_adapter();
    if (is_web_link(path)) {
        if (!system.open_link(path))
            return failure(QStringLiteral("No web browser could open the link"));
        return {};
    }
    const QString absolute_path = make_absolute(path);
    switch (system.platform()) {
    case Platform::MacOS:
        return open_on_macos(system, absolute_path, app_name);
    case Platform::Windows:
        return open_on_windows(system, absolute_path, app_name);
    case Platform::Other:
        break;
    }
    return open_on_freedesktop(system, absolute_path, app_name);
}

std::optional<QString> _find_exe_on_windows(const QString& exe_name)
{
    if (!exe_name.endsWith(u".exe", Qt::CaseInsensitive)) {
        const auto aliases = DISPLAY_NAME_ALIASES_WINDOWS.find(exe_name.trimmed().toLower());
        if (aliases == DISPLAY_NAME_ALIASES_WINDOWS.end())
            return std::nullopt;
        for (const QString& alias : aliases->second) {
            if (auto found = _find_exe_on_windows(alias))
                return found;
        }
        return std::nullopt;
    }

    SystemAdapter& system = system_adapter();
    if (auto on_path = system.find_on_search_path(exe_name))
        return on_path;
    for (const char* variable : PROGRAM_FOLDER_VARIABLES) {
        const std::optional<QString> root = system.environment_variable(QLatin1String(variable));
        if (!root || root->isEmpty())
            continue;
        if (auto found = find_in_tree(system, *root, exe_name, 0))
            return found;
    }
    return std::nullopt;
}

} // namespace korvane
