#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace korvane {

class PracticeSession;

// The practice window's bottom row: the next run's duration and the session's metronome
// (tempo, time signature, division, play, volume) with Save and the unsaved mark. It shows what
// the session holds and hands every edit to it; Save is the window's, which reports failures.
class PracticeControls : public QWidget {
    Q_OBJECT

public:
    static constexpr int SAVED_MARK_MS = 1500;

    explicit PracticeControls(PracticeSession& session, QWidget* parent = nullptr);

    bool is_dirty() const;
    // "Saved ✓" for a moment.
    void show_saved();

    QSpinBox* spin_minutes() const { return spin_minutes_; }
    QSpinBox* spin_bpm() const { return spin_bpm_; }
    QComboBox* combo_time_signature() const { return combo_time_signature_; }
    QComboBox* combo_subdivision() const { return combo_subdivision_; }
    QSlider* volume_slider() const { return volume_slider_; }
    QPushButton* play_button() const { return play_button_; }
    QPushButton* save_button() const { return save_button_; }

signals:
    void save_requested();
    // Something the status bar should say.
    void message(const QString& text);

private:
    QWidget* _build_timer_box();
    QWidget* _build_metronome_box();
    void _show_settings();
    void _show_running(bool running);
    void _show_volume(int percent);
    void _toggle_metronome();

    PracticeSession& session_;
    QSpinBox* spin_minutes_ = nullptr;
    QSpinBox* spin_bpm_ = nullptr;
    QComboBox* combo_time_signature_ = nullptr;
    QComboBox* combo_subdivision_ = nullptr;
    QPushButton* play_button_ = nullptr;
    QSlider* volume_slider_ = nullptr;
    QLabel* volume_label_ = nullptr;
    QPushButton* save_button_ = nullptr;
};

} // namespace korvane
