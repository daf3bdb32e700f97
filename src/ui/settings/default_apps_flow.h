#pragma once

#include "ui/settings/default_apps_dialog.h"

#include <functional>

class QSettings;
class QWidget;

namespace korvane {

class Store;

// Opens the default-applications editor over `parent` on the practice window's maps: rescans the
// library, drops (and stores) the locks of extensions no library file has any more, and on Save
// stores the locks and delays and moves saved window positions from each replaced application
// to its successor, reporting each move through `show_status`. `new_extensions` are shown as rows
// even when the scan could not list them, so that the user can assign them.
void run_default_apps_dialog(QWidget* parent, Store& store, QSettings& settings,
                             app_choices::AppMaps& maps,
                             const DefaultAppsDialog::AppChooser& choose_app,
                             const std::function<void(const QString&, int)>& show_status,
                             const QStringList& new_extensions = {});

} // namespace korvane
