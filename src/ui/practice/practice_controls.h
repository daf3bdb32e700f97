#pragma once

#include "audio/metronome_engine.h"
#include "core/database/records.h"

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace korvane {

// The practice window's bottom row: the next run's duration and metronome settings, a metronome
// of its own that plays them, its volume, and Save with the unsaved mark. It writes nothing to
// the library; the window does that when it is told to.
class PracticeControls : public QWidget {
    Q_OBJECT

public:
    // The row's values when no entry is selected.
    static constexpr int INITIAL_DURATION = 5;
    static constexpr int INITIAL_BPM = 120;
    static constexpr int INITIAL_VOLUME = 80;
    static constexpr int SAVED_MARK_MS = 1500;

    explicit PracticeControls(std::unique_ptr<MetronomeEngine> metronome,
                              QWidget* parent = nullptr);
    ~PracticeControls() override;

    // Values put in without the change handlers running; a text that a combo box does not offer
    // leaves it as it is, and no minutes leave the Duration control alone.
    void set_values(std::optional<int> minutes, int bpm, const QString& time_signature,
                    const QString& subdivision);
    // The entry's effective settings, and the unsaved mark cleared.
    void fill_from(const PlaylistItem& entry);
    // Tempo, time signature and subdivision back to what the entry has stored.
    void revert_metronome_to(const PlaylistItem& entry);
    void reset();

    int minutes() const;
    int bpm() const;
    QString time_signature() const;
    QString subdivision_key() const;

    bool is_dirty() const { return dirty_; }
    // "Saved ✓" for a moment, and the unsaved mark cleared.
    void show_saved();

    bool metronome_running() const { return metro_running_; }
    void start_metronome();
    void stop_metronome();

    QSpinBox* spin_minutes() const { return spin_minutes_; }
    QSpinBox* spin_bpm() const { return spin_bpm_; }
    QComboBox* combo_time_signature() const { return combo_time_signature_; }
    QComboBox* combo_subdivision() const { return combo_subdivision_; }
    QSlider* volume_slider() const { return volume_slider_; }
    QPushButton* play_button() const { return play_button_; }
    QPushButton* save_button() const { return save_button_; }

signals:
    // The Duration control changed (by the user, or through set_duration on the window).
    void duration_changed(int minutes);
    void save_requested();
    // Something the status bar should say.
    void message(const QString& text);

private:
    QWidget* _build_timer_box();
    QWidget* _build_metronome_box();
    void _set_dirty(bool dirty);
    void _on_bpm_changed(int bpm);
    void _on_subdivision_changed(const QString& label);
    void _on_time_signature_changed(const QString& text);
    void _on_volume_changed(int value);

    std::unique_ptr<MetronomeEngine> metro_engine_;
    bool metro_running_ = false;
    bool dirty_ = false;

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
