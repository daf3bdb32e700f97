#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <optional>

// The built-in knowledge about applications: which one likely opens an extension on each
// platform, and which executables a Windows display name or office launcher stands for.
namespace korvane {

// Extension (lower case, with its dot) to application name, or to no value when nothing was
// found for it. Used for the scanned mapping and for the user's locked choices.
using AppMapping = std::map<QString, std::optional<QString>>;

// A mapping kept in the preferences (extension to application name) as an AppMapping.
AppMapping to_app_mapping(const QVariantMap& map);

// Likely applications per extension when the system names none: macOS display names.
extern const std::map<QString, QString> EXT_TO_APP_FALLBACK;

// The same for Windows, as executable file names.
extern const std::map<QString, QString> EXT_TO_APP_FALLBACK_WINDOWS;

// A lower-case display name to the executables it may stand for, in the order to try them.
extern const std::map<QString, QStringList> DISPLAY_NAME_ALIASES_WINDOWS;

// An office suite's per-component launcher (lower case, no ".exe") to the processes that really
// run once it has handed over.
extern const std::map<QString, QStringList> EXE_CLOSE_ALIASES_WINDOWS;

} // namespace korvane
