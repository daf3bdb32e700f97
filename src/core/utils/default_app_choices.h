#pragma once

#include "core/utils/app_tables.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

// The user's default-application choices as one value, and what applying a new choice does to
// the preferences and to the saved window layouts. The settings dialog and the library's prompt
// for new file types both go through apply_default_app_choices.
namespace korvane {

class Store;

struct DefaultAppChoices {
    AppMapping app_mapping;         // scanned from the library; never stored
    QVariantMap locked_apps;        // extension -> application the user fixed
    QVariantMap app_restore_delays; // application -> seconds
};

// The application that opens each extension: the locked one, else the scanned one.
AppMapping effective_app_mapping(const DefaultAppChoices& choices);

// Saved window positions handed from one application to another for an extension.
struct LayoutTransfer {
    QString extension;
    QString old_app;
    QString new_app;
    int count = 0;
};

// Takes over `chosen` into `current`: mapping entries without an application are dropped, the
// locked applications and delays are written to the practice window's preferences, and the saved
// layouts of every extension whose application changed move to the new application. Store
// errors reach the caller after the choices were taken over.
std::vector<LayoutTransfer> apply_default_app_choices(Store& store, QSettings& settings,
                                                      DefaultAppChoices& current,
                                                      DefaultAppChoices chosen);

struct NewFileTypes {
    int count = 0;          // extensions that the mapping did not know
    QStringList unassigned; // of those, the ones without an application or a lock; sorted
};

// After files were added: rescans the mapping when the library holds extensions it does not
// know, and reports them.
NewFileTypes rescan_for_new_file_types(Store& store, DefaultAppChoices& current);

} // namespace korvane
