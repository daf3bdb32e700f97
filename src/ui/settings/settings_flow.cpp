#include "ui/settings/settings_flow.h"

#include "core/database/library_transfer.h"
#include "core/database/store.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_values.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace korvane {

namespace {

const QString DATABASE_FILTERS = QStringLiteral("SQLite Database (*.sqlite3);;All Files (*)");

QString error_text(const std::exception& error)
{
    if (const auto* refusal = dynamic_cast<const ValueError*>(&error))
        return refusal->message();
    return QString::fromLocal8Bit(error.what());
}

// Opens another dialog from a button of the settings window; its failures end there.
void connect_opener(QPushButton* button, QWidget* dialog, const std::function<void(QWidget*)>& open)
{
    button->setEnabled(bool(open));
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, open] {
        try {
            open(dialog);
        } catch (const std::exception& error) {
            logging::get_logger().error(QStringLiteral("Settings: %1").arg(error_text(error)));
        }
    });
}

} // namespace

SettingsHooks desktop_settings_hooks()
{
    SettingsHooks hooks;
    hooks.choose_export_file = [](QWidget* parent, const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, QObject::tr("Export Library Database"),
                                            suggested, DATABASE_FILTERS);
    };
    hooks.choose_import_file = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(
            parent, QObject::tr("Import / Restore Library Database"), QString(), DATABASE_FILTERS);
    };
    return hooks;
}

QString suggested_export_path(const QString& db_path)
{
    return QFileInfo(db_path).absoluteDir().filePath(
        QStringLiteral("library_backup_%1.sqlite3")
            .arg(QDate::currentDate().toString(Qt::ISODate)));
}

void show_settings(QWidget* parent, Store& store, QSettings& settings, const SettingsHooks& hooks)
{
    SettingsDialog dialog(parent);
    fill_settings_dialog(dialog, settings);
    connect_opener(dialog.manage_apps_btn, &dialog, hooks.manage_default_apps);
    connect_opener(dialog.manage_tags_btn, &dialog, hooks.manage_tags);
    QObject::connect(dialog.export_db_btn, &QPushButton::clicked, &dialog,
                     [&] { export_database(&dialog, store, hooks); });
    QObject::connect(dialog.import_db_btn, &QPushButton::clicked, &dialog,
                     [&] { import_database(&dialog, store, hooks); });
    if (dialog.exec() == QDialog::Accepted)
        save_settings_dialog(dialog, settings);
}

void export_database(QWidget* dialog, Store& store, const SettingsHooks& hooks)
{
    const QString target = hooks.choose_export_file(dialog, suggested_export_path(store.db_path()));
    if (target.isEmpty())
        return;
    try {
        library_transfer::export_library(store.db_path(), target);
    } catch (const std::exception& error) {
        show_error_box(dialog, QObject::tr("Export Failed"),
                       QObject::tr("Could not export the database:"), error_text(error));
        return;
    }
    QMessageBox::information(dialog, QObject::tr("Export Complete"),
                             QObject::tr("Library exported to:") + u'\n' + target);
}

void import_database(QWidget* dialog, Store& store, const SettingsHooks& hooks)
{
    const QString source = hooks.choose_import_file(dialog);
    if (source.isEmpty())
        return;
    if (!ask_yes_no(dialog, QObject::tr("Replace Library?"),
                    QObject::tr("This will replace your current library database with the "
                                "selected backup.\n\nThis cannot be undone. Make sure you have "
                                "exported your current library first.\n\nContinue?")))
        return;
    QString kept;
    try {
        kept = library_transfer::import_library(store.db_path(), source);
    } catch (const std::exception& error) {
        show_error_box(dialog, QObject::tr("Import Failed"),
                       QObject::tr("Could not import the database:"), error_text(error));
        return;
    }
    // Nothing may write into the new library before the fresh start has opened it.
    store.close_for_good();
    QMessageBox::information(dialog, QObject::tr("Import Complete"),
                             QObject::tr("Library database restored successfully.\n\nThe "
                                         "previous library was kept as:\n%1\n\nThe app will now "
                                         "restart.")
                                 .arg(kept));
    if (auto* settings_dialog = qobject_cast<QDialog*>(dialog))
        settings_dialog->reject();
    try {
        prefs::sync_all_scopes();
        hooks.restart();
    } catch (const std::exception& error) {
        show_error_box(dialog, QObject::tr("Restart Failed"),
                       QObject::tr("Korvane could not restart itself. Please start it again:"),
                       error_text(error));
        QApplication::exit(1);
    }
}

} // namespace korvane
