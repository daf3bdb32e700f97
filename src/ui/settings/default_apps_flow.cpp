#include "ui/settings/default_apps_flow.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/utils/default_apps.h"
#include "ui/dialogs/message_boxes.h"

#include <QSettings>

namespace korvane {

namespace {

constexpr int TRANSFER_STATUS_MS = 5000;

} // namespace

void run_default_apps_dialog(QWidget* parent, Store& store, QSettings& settings,
                             app_choices::AppMaps& maps,
                             const DefaultAppsDialog::AppChooser& choose_app,
                             const std::function<void(const QString&, int)>& show_status,
                             const QStringList& new_extensions)
{
    try {
        maps.scanned = scan_library_for_apps(store);
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("[KVA] Could not scan the library for file types: %1")
                                   .arg(error.what()));
    }
    for (const QString& ext : new_extensions)
        maps.scanned.try_emplace(ext, std::nullopt);
    // A failed pruning keeps the locks; the editor still opens.
    try {
        if (app_choices::prune_stale_locks(maps.locked, store.list_assets()))
            prefs::write(settings, prefs::LOCKED_APPS, maps.locked);
    } catch (const std::exception& error) {
        logging::console_print(
            QStringLiteral("[KVA] Could not check the locked applications: %1").arg(error.what()));
    }
    const std::map<QString, QString> before = app_choices::effective_map(maps);

    DefaultAppsDialog dialog(maps, choose_app, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    maps = dialog.get_mappings();
    prefs::write(settings, prefs::LOCKED_APPS, maps.locked);
    prefs::write(settings, prefs::APP_RESTORE_DELAYS, maps.delays);

    for (const app_choices::Transfer& transfer :
         app_choices::transfers(before, app_choices::effective_map(maps))) {
        int moved = 0;
        try {
            moved = store.rename_app_in_snapshots(transfer.old_app, transfer.new_app, transfer.ext);
        } catch (const std::exception& error) {
            show_error_box(parent, QObject::tr("Error Moving Layouts"),
                           QObject::tr("Could not move the saved window positions of %1 files:")
                               .arg(transfer.ext),
                           QString::fromUtf8(error.what()));
            continue;
        }
        if (moved > 0 && show_status) {
            show_status(QObject::tr("Transferred %1 saved window position(s) from %2 to %3")
                            .arg(moved)
                            .arg(transfer.old_app, transfer.new_app),
                        TRANSFER_STATUS_MS);
        }
    }
}

} // namespace korvane
