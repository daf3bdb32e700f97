#pragma once

#include "core/utils/app_choices.h"

#include <QDialog>

#include <functional>
#include <optional>

class QTableWidget;

namespace korvane {

// Edits which application opens each file type, which choices are locked, and each
// application's restore delay. Works on its own copies of the maps; get_mappings() returns them.
class DefaultAppsDialog : public QDialog {
    Q_OBJECT

public:
    // Asks the user for an application for an extension; no value when cancelled.
    using AppChooser = std::function<std::optional<QString>(QWidget* parent, const QString& ext)>;

    DefaultAppsDialog(app_choices::AppMaps maps, AppChooser choose_app, QWidget* parent = nullptr);

    const app_choices::AppMaps& get_mappings() const { return maps_; }

    QTableWidget* table = nullptr;

private:
    void _rebuild_table();

    app_choices::AppMaps maps_;
    AppChooser choose_app_;
};

// The chooser of this platform: on freedesktop systems, the installed applications that declare
// the extension's file type, stored by desktop-file id.
DefaultAppsDialog::AppChooser platform_app_chooser();

// How an application value is shown: the file name of an absolute path, without ".app".
QString app_display_name(const QString& app);

} // namespace korvane
