#pragma once

#include "core/database/records.h"
#include "core/utils/app_tables.h"
#include "core/utils/open_item.h"
#include "core/utils/waiting.h"
#include "window_management/window_manager.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace korvane {

class Store;

// Opens a path in an application (no value: the system's default); open_in_default_app by
// default, tests record instead.
using FileOpener = std::function<OpenResult(const QString&, const std::optional<QString>&)>;

// What opening an entry's files brought.
struct OpenedEntry {
    std::set<QString> apps; // applications of the files that opened, by name without path
    // One line "• {file name}: {error}" per file that did not open, and the first error.
    QStringList failures;
    std::optional<QString> first_error;
    std::shared_ptr<const LaunchBaseline> baseline;
    bool is_entry_with_files = false;
};

// The steps of a practice run that reach outside the program: putting away the previous
// entry's applications, hiding the browser, opening the entry's files and finding its saved
// layout. It shows nothing; the practice window turns the results into boxes.
class EntryLauncher {
public:
    EntryLauncher(Store& store, WindowManager& window_manager, Waiter& waiter, FileOpener opener);

    // Closes the applications the previous entry opened (when clean-up is enabled) and forgets
    // them either way. True when a clean-up ran. Where the manager cannot close applications the
    // set is only forgotten.
    bool cleanup_previous(std::set<QString>& last_opened_apps, bool enabled);
    // Errors are of no consequence: a browser left in view is harmless.
    void minimize_browser_if_not_needed(const PlaylistItem& entry);

    // Opens the asset's file or every member file of the collection, in collection order. A
    // collection waits between two files of the same application, so that it can take the
    // second. A launcher that cannot start is a failed open like any other.
    OpenedEntry open(const PlaylistItem& entry, const AppMapping& app_mapping,
                     const QVariantMap& locked_apps, const QVariantMap& app_restore_delays,
                     double same_app_default_delay_sec);

    // The entry's saved "default" layout, when the program may move windows and there is one.
    std::optional<WindowSnapshot> saved_layout(const PlaylistItem& entry);

    // The application name an entry's file is opened with, without its path.
    static QString short_app_name(const QString& application);

private:
    std::optional<QString> _open_one(const QString& path, const std::optional<QString>& app);

    Store& store_;
    WindowManager& wm_;
    Waiter& waiter_;
    FileOpener opener_;
};

} // namespace korvane
