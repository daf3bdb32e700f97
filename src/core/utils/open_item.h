#pragma once

#include <QString>

#include <optional>

// Opening a library path: a web link in the browser, a file in a named application or in the
// system's default one.
namespace korvane {

struct OpenResult {
    bool success = true;
    std::optional<QString> error; // the reason of a failure, when there is one
    // The process started for the file, when the program started one itself and the system
    // told its id; not for files handed to the browser, the shell or a launcher such as xdg-open.
    std::optional<qint64> pid;
};

// Asks the system to open the path and returns once it has been asked, without waiting for the
// application. app_name is an application name as the default-application settings give it, or
// no value for the system default; web links always go to the default browser. On freedesktop
// systems a name that is an installed desktop-file id starts that entry's command with the file
// (detached, never through a shell, its pid reported); anything else goes to xdg-open. Throws
// SystemCallError when the launcher itself ("open", "xdg-open") cannot be started.
OpenResult open_in_default_app(const QString& path,
                               const std::optional<QString>& app_name = std::nullopt);

// Windows: the full path of the executable for an executable file name or a known display name,
// from the executable search path or from the program folders (at most four levels deep).
std::optional<QString> _find_exe_on_windows(const QString& exe_name);

} // namespace korvane
