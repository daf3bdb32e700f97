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
    // The name of a process showing a window that opening this very application started (or
    // one that process started); no value when the launch told no process or none shows one.
    std::optional<QString> launched;
    std::optional<AppIdentity> learned; // what an earlier resolution found
    QStringList aliases;                // other names the application goes by, to try in order
    // The process names of windows whose class goes by one of the application's names.
    QStringList by_window_class;
    // The process names of the windows that appeared since the launch began, in the order found;
    // no value without such a baseline.
    std::optional<QStringList> new_window_processes;
    std::set<QString> claimed; // normalised names other applications of the launch already have
};

// The key a configured application's identity is kept under: the name, or the last component
// of an absolute path.
QString configured_app_key(const QString& configured_app_name);

// The running process name and how it was found; no value when the application does not run.
// Tries, in order: the process the launch started, the learned identity (unless it shows no
// window while the configured name itself runs), the name, the aliases, a window's class, any
// running browser for a browser, and a new window's process named like the application.
//
// A window that merely appeared after the launch is no evidence: another application (a new
// default viewer) may have opened it, and learning it would make that one stand for this one.
// Identities learned by that old rule ("window_diff") are not trusted either.
std::optional<AppIdentity> resolve_identity(const QString& key, const IdentityEvidence& evidence);

} // namespace korvane
