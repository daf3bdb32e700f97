#pragma once

#include "core/database/window_records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <set>

// Which running process a configured application is: stub launchers and relaunching players
// run under another name than the one configured, so the name alone is not enough.
namespace korvane {

// What the resolution looks at, read from the desktop by the caller.
struct IdentityEvidence {
    QStringList running;                   // process names, in listing order
    std::set<QString> with_visible_window; // normalised names of processes showing a window
    std::optional<AppIdentity> learned;    // what an earlier resolution found
    QStringList aliases;                   // other names the application goes by, to try in order
    // The process names of the windows that appeared since the launch began, in the order found;
    // no value without such a baseline.
    std::optional<QStringList> new_window_processes;
    std::set<QString> claimed; // normalised names other applications of the launch already have
};

// The key a configured application's identity is kept under: the name, or the last component
// of an absolute path.
QString configured_app_key(const QString& configured_app_name);

// The running process name and how it was found; no value when the application does not run.
// Tries, in order: the learned identity (unless it shows no window while the configured name
// itself runs), the name, the aliases, any running browser for a browser, and the processes of
// the new windows.
std::optional<AppIdentity> resolve_identity(const QString& key, const IdentityEvidence& evidence);

} // namespace korvane
