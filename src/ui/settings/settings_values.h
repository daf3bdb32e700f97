#pragma once

#include <QSettings>
#include <QVariant>

#include <utility>
#include <vector>

namespace korvane {

class SettingsDialog;

// Sets every control of the dialog from its preference, or from the preference's default.
void fill_settings_dialog(SettingsDialog& dialog, const QSettings& settings);

// The preferences an accepted dialog writes, as (key, value) in the order they are written.
std::vector<std::pair<QString, QVariant>> settings_dialog_values(const SettingsDialog& dialog);

void save_settings_dialog(const SettingsDialog& dialog, QSettings& settings);

} // namespace korvane
