#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace korvane {

// The preferences window: a plain form. Whoever opens it sets the controls, connects the
// buttons that open other dialogs, and reads the controls back when it was accepted.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    // General
    QCheckBox* minimize_on_launch_checkbox = nullptr;
    QCheckBox* cleanup_checkbox = nullptr;
    QPushButton* manage_apps_btn = nullptr;
    QPushButton* manage_tags_btn = nullptr;
    // Practice
    QCheckBox* auto_start_timer_checkbox = nullptr;
    QCheckBox* auto_start_with_metronome_checkbox = nullptr;
    QComboBox* spacebar_mode_combo = nullptr;
    QDoubleSpinBox* global_restore_delay_spin = nullptr;
    QSpinBox* restore_poll_interval_spin = nullptr;
    QSpinBox* restore_stable_polls_spin = nullptr;
    // Data
    QPushButton* export_db_btn = nullptr;
    QPushButton* import_db_btn = nullptr;

private:
    QWidget* _build_general_tab();
    QWidget* _build_practice_tab();
    QWidget* _build_data_tab();
};

} // namespace korvane
