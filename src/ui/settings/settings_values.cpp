#include "ui/settings/settings_values.h"

#include "core/preferences.h"
#include "ui/settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

namespace korvane {

namespace {

template <typename K> QString key_name(const K& key)
{
    return QLatin1String(key.name);
}

} // namespace

void fill_settings_dialog(SettingsDialog& dialog, const QSettings& settings)
{
    dialog.minimize_on_launch_checkbox->setChecked(
        prefs::read(settings, prefs::MINIMIZE_ON_LAUNCH));
    dialog.cleanup_checkbox->setChecked(prefs::read(settings, prefs::DESKTOP_CLEANUP_ENABLED));
    dialog.auto_start_timer_checkbox->setChecked(
        prefs::read(settings, prefs::TIMER_AUTO_START_ON_ITEM_LAUNCH));
    dialog.auto_start_with_metronome_checkbox->setChecked(
        prefs::read(settings, prefs::TIMER_AUTO_START_WITH_METRONOME));
    // The boxes pull values outside their range to the nearest bound.
    dialog.global_restore_delay_spin->setValue(
        prefs::read(settings, prefs::RESTORE_GLOBAL_DELAY_SEC));
    dialog.restore_poll_interval_spin->setValue(
        prefs::read(settings, prefs::RESTORE_POLL_INTERVAL_MS));
    dialog.restore_stable_polls_spin->setValue(
        prefs::read(settings, prefs::RESTORE_STABLE_POLLS_REQUIRED));
    const int mode =
        dialog.spacebar_mode_combo->findData(prefs::read(settings, prefs::COMPACT_SPACEBAR_MODE));
    dialog.spacebar_mode_combo->setCurrentIndex(qMax(mode, 0));
}

std::vector<std::pair<QString, QVariant>> settings_dialog_values(const SettingsDialog& dialog)
{
    return {
        {key_name(prefs::MINIMIZE_ON_LAUNCH), dialog.minimize_on_launch_checkbox->isChecked()},
        {key_name(prefs::DESKTOP_CLEANUP_ENABLED), dialog.cleanup_checkbox->isChecked()},
        {key_name(prefs::RESTORE_GLOBAL_DELAY_SEC), dialog.global_restore_delay_spin->value()},
        {key_name(prefs::RESTORE_POLL_INTERVAL_MS), dialog.restore_poll_interval_spin->value()},
        {key_name(prefs::RESTORE_STABLE_POLLS_REQUIRED), dialog.restore_stable_polls_spin->value()},
        {key_name(prefs::TIMER_AUTO_START_ON_ITEM_LAUNCH),
         dialog.auto_start_timer_checkbox->isChecked()},
        {key_name(prefs::TIMER_AUTO_START_WITH_METRONOME),
         dialog.auto_start_with_metronome_checkbox->isChecked()},
        {key_name(prefs::COMPACT_SPACEBAR_MODE), dialog.spacebar_mode_combo->currentData()},
    };
}

void save_settings_dialog(const SettingsDialog& dialog, QSettings& settings)
{
    for (const auto& [key, value] : settings_dialog_values(dialog))
        settings.setValue(key, value);
}

} // namespace korvane
