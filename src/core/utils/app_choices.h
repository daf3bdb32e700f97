#pragma once

#include "core/database/records.h"
#include "core/utils/app_tables.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <vector>

namespace korvane {
class Store;
}

// The three application maps the default-applications editor works on, and the edits it makes.
namespace korvane::app_choices {

inline constexpr double DEFAULT_RESTORE_DELAY_SEC = 2.0;

struct AppMaps {
    AppMapping scanned; // extension to what the system reports; never stored
    QVariantMap locked; // extension to the user's fixed choice
    QVariantMap delays; // application to seconds before its windows are put back
};

// The locked application if non-empty, else the scanned one; empty when neither names one.
QString effective_app(const AppMaps& maps, const QString& ext);

// Every extension of either map (sorted) to its effective application, empty ones included.
std::map<QString, QString> effective_map(const AppMaps& maps);

struct Row {
    QString ext;
    QString app; // effective, may be empty
    bool locked = false;
    double delay = DEFAULT_RESTORE_DELAY_SEC;
    bool delay_enabled = false;   // only for an unlocked row with an application
    bool chooser_enabled = false; // only for an unlocked row
};
std::vector<Row> rows(const AppMaps& maps);

// Locking fixes the effective application (nothing happens without one); unlocking hands the
// locked value to the scanned map, so the row keeps showing it; choosing locks the choice.
void set_locked(AppMaps& maps, const QString& ext, bool locked);
void choose_app(AppMaps& maps, const QString& ext, const QString& app);
void set_delay(AppMaps& maps, const QString& app, double seconds);

// Removes the locks of extensions that no file of the library has any more. True when any was.
bool prune_stale_locks(QVariantMap& locked, const std::vector<Asset>& assets);

// Extensions whose effective application changed from one non-empty value to another.
struct Transfer {
    QString ext;
    QString old_app;
    QString new_app;
};
std::vector<Transfer> transfers(const std::map<QString, QString>& before,
                                const std::map<QString, QString>& after);

struct NewFileTypes {
    int count = 0;          // extensions that the scanned map did not know
    QStringList unassigned; // of those, the ones without an application or a lock; sorted
};

// After files were added: rescans when the library holds extensions the scanned map does not
// know, and reports them.
NewFileTypes rescan_for_new_file_types(Store& store, AppMaps& maps);

} // namespace korvane::app_choices
