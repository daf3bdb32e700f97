#pragma once

#include "core/utils/app_choices.h"
#include "ui/settings/app_chooser.h"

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
    using AppChooser = korvane::AppChooser;

    DefaultAppsDialog(app_choices::AppMaps maps, AppChooser choose_app, QWidget* parent = nullptr);

    const app_choices::AppMaps& get_mappings() const { return maps_; }

    QTableWidget* table = nullptr;

private:
    void _rebuild_table();

    app_choices::AppMaps maps_;
    AppChooser choose_app_;
};

// How an application value is shown: the file name of an absolute path, without ".app".
QString app_display_name(const QString& app);

} // namespace korvane
