#pragma once

#include <QString>

#include <functional>

class QSettings;
class QWidget;

namespace korvane {

class Store;

// How the settings window reaches what lies outside it; the file choosers and the restart are
// replaced in tests.
struct SettingsHooks {
    std::function<void(QWidget* parent)> manage_default_apps;
    std::function<void(QWidget* parent)> manage_tags;
    // The file to export to, starting at `suggested`; empty when the user cancelled.
    std::function<QString(QWidget* parent, const QString& suggested)> choose_export_file;
    // The file to import; empty when the user cancelled.
    std::function<QString(QWidget* parent)> choose_import_file;
    // Replaces the running process with a fresh start; throws std::exception when it cannot.
    std::function<void()> restart;
};

// The file choosers of the desktop.
SettingsHooks desktop_settings_hooks();

// "library_backup_<today>.sqlite3" beside the library.
QString suggested_export_path(const QString& db_path);

// Runs the settings window over `parent`; writes the preferences in `settings` on OK only.
void show_settings(QWidget* parent, Store& store, QSettings& settings, const SettingsHooks& hooks);

// The data tab's two commands, with `dialog` as the parent of what they show. The import, once
// done, closes `dialog` as cancelled and restarts the program.
void export_database(QWidget* dialog, Store& store, const SettingsHooks& hooks);
void import_database(QWidget* dialog, Store& store, const SettingsHooks& hooks);

} // namespace korvane
