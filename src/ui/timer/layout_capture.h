#pragma once

#include "core/database/records.h"
#include "core/database/window_records.h"
#include "core/utils/app_tables.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// Saving and clearing the desktop layout of a playlist entry's item: which applications show
// its files, which of them run, and what the capture stored.
namespace korvane {

class Store;
class WindowManager;

// What a capture works with: the desktop, the application choices that tell which application
// opens a file, and the default browser (asked only when an item has web links and no browser
// runs).
struct LayoutCaptureSources {
    WindowManager* window_manager = nullptr;
    AppMapping app_mapping;
    AppMapping locked_apps;
    std::function<std::optional<QString>()> default_browser;
};

// The applications that show the entry's files, sorted and distinct: the default application
// of each file (a program path as its file name) and, for web links, the running browsers or
// else the default browser.
QStringList expected_layout_apps(Store& store, const PlaylistItem& entry,
                                 const LayoutCaptureSources& sources);

// The running identities of the expected applications, distinct and in their order.
QStringList resolve_layout_apps(const QStringList& expected, WindowManager& window_manager,
                                Store& store);

// "Saved N window(s) from M app(s)", the timer's own entry counted as an app of its own.
QString layout_saved_text(const std::vector<WindowRecord>& windows);
QString apps_not_running_text(const QStringList& expected);

// The message-box side: each returns when the user has been told the outcome. The timer's own
// geometry, when given, is stored with the layout so that the timer comes back there too.
void save_window_layout(QWidget* parent, Store& store, qint64 entry_id,
                        const LayoutCaptureSources& sources, std::optional<QRect> timer_geometry);
void clear_window_layout(QWidget* parent, Store& store, qint64 entry_id);

} // namespace korvane
