#include "ui/settings/settings_dialog.h"

#include "core/preferences.h"
#include "ui/screen/screen_geometry.h"

#include "ui/style/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int BUTTON_MAX_WIDTH = 200;

QLabel* hint_label(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #666;"));
    return label;
}

} // namespace

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Settings"));
    resize(cap_size_to_screen(this, 700, 550));

    auto* tabs = new QTabWidget;
    tabs->addTab(_build_general_tab(), tr("General"));
    tabs->addTab(_build_practice_tab(), tr("Practice"));
    tabs->addTab(_build_data_tab(), tr("Data"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    add_dialog_buttons(this, layout, tr("OK"));
}

QWidget* SettingsDialog::_build_general_tab()
{
    auto* cleanup_group = new QGroupBox(tr("Desktop Cleanup"));
    minimize_on_launch_checkbox = new QCheckBox(tr("Minimize all windows when launching app"));
    minimize_on_launch_checkbox->setToolTip(
        tr("Hide all other application windows when the Korvane app starts\n"
           "to provide a clean, distraction-free workspace"));
    cleanup_checkbox = new QCheckBox(tr("Close apps when switching practice items"));
    cleanup_checkbox->setToolTip(tr("Automatically close the previous app (PDF viewer, video "
                                    "player, etc.) when starting a new practice item"));
    manage_apps_btn = new QPushButton(tr("Manage Default Apps..."));
    manage_apps_btn->setMaximumWidth(BUTTON_MAX_WIDTH);
    auto* cleanup_layout = new QVBoxLayout(cleanup_group);
    cleanup_layout->addWidget(minimize_on_launch_checkbox);
    cleanup_layout->addWidget(cleanup_checkbox);
    cleanup_layout->addWidget(manage_apps_btn);

    auto* tags_group = new QGroupBox(tr("Tags"));
    manage_tags_btn = new QPushButton(tr("Manage Tags…"));
    manage_tags_btn->setObjectName(QStringLiteral("ManageTagsButton"));
    manage_tags_btn->setMaximumWidth(BUTTON_MAX_WIDTH);
    auto* tags_layout = new QVBoxLayout(tags_group);
    tags_layout->addWidget(manage_tags_btn);

    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(cleanup_group);
    layout->addWidget(tags_group);
    layout->addStretch();
    return tab;
}

QWidget* SettingsDialog::_build_practice_tab()
{
    auto* timer_group = new QGroupBox(tr("Practice Timer"));
    auto_start_timer_checkbox = new QCheckBox(tr("Auto-start timer when item starts"));
    auto_start_timer_checkbox->setToolTip(tr("Automatically start the compact timer when "
                                             "starting practice or navigating next/previous"));
    auto_start_with_metronome_checkbox = new QCheckBox(tr("Auto-start with metronome"));
    auto_start_with_metronome_checkbox->setToolTip(
        tr("If enabled, auto-start will run timer + metronome; if disabled, timer only"));
    spacebar_mode_combo = new QComboBox;
    spacebar_mode_combo->addItem(tr("Metronome only"),
                                 QString::fromLatin1(prefs::SPACEBAR_METRONOME_ONLY));
    spacebar_mode_combo->addItem(tr("Timer and metronome"),
                                 QString::fromLatin1(prefs::SPACEBAR_TIMER_AND_METRONOME));
    spacebar_mode_combo->setToolTip(tr("Choose what Space does in compact timer mode"));
    auto* timer_form = new QFormLayout(timer_group);
    timer_form->setLabelAlignment(Qt::AlignLeft);
    timer_form->addRow(auto_start_timer_checkbox);
    timer_form->addRow(auto_start_with_metronome_checkbox);
    timer_form->addRow(tr("Space Bar Controls:"), spacebar_mode_combo);

    auto* restore_group = new QGroupBox(tr("Advanced Restore Settings"));
    global_restore_delay_spin = new QDoubleSpinBox;
    global_restore_delay_spin->setRange(0.0, 10.0);
    global_restore_delay_spin->setSingleStep(0.5);
    global_restore_delay_spin->setDecimals(1);
    global_restore_delay_spin->setSuffix(QStringLiteral(" s"));
    restore_poll_interval_spin = new QSpinBox;
    restore_poll_interval_spin->setRange(100, 2000);
    restore_poll_interval_spin->setSingleStep(100);
    restore_poll_interval_spin->setSuffix(QStringLiteral(" ms"));
    restore_stable_polls_spin = new QSpinBox;
    restore_stable_polls_spin->setRange(1, 10);
    auto* restore_form = new QFormLayout(restore_group);
    restore_form->setLabelAlignment(Qt::AlignLeft);
    restore_form->addRow(tr("Global Safety Delay:"), global_restore_delay_spin);
    restore_form->addRow(tr("Checkpoint Poll Interval:"), restore_poll_interval_spin);
    restore_form->addRow(tr("Stable Polls Required:"), restore_stable_polls_spin);
    QLabel* hint = hint_label(tr("These controls are intended for restore tuning and testing.\n"
                                 "Defaults: 2.0s global delay, 500ms poll interval, 2 stable "
                                 "polls."));
    hint->setMinimumHeight(55);
    restore_form->addRow(hint);

    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(timer_group);
    layout->addWidget(restore_group);
    layout->addStretch();
    return tab;
}

QWidget* SettingsDialog::_build_data_tab()
{
    auto* data_group = new QGroupBox(tr("Data"));
    export_db_btn = new QPushButton(tr("Export Database…"));
    export_db_btn->setToolTip(tr("Save a copy of your library database to a chosen location."));
    import_db_btn = new QPushButton(tr("Import / Restore Database…"));
    import_db_btn->setToolTip(
        tr("Replace the current library database with a previously exported backup.\n"
           "Warning: this cannot be undone."));
    auto* data_layout = new QVBoxLayout(data_group);
    data_layout->addWidget(hint_label(
        tr("Export your library database to keep a backup, or restore from a previous export.")));
    data_layout->addWidget(export_db_btn);
    data_layout->addWidget(import_db_btn);

    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(data_group);
    layout->addStretch();
    return tab;
}

} // namespace korvane
