#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace korvane {

class AlarmPlayer;
class BeatDisplay;
class BeatFlasher;
class ClickableLabel;
class MetronomeEngine;
class MetronomeGroup;
class TickSource;
class TimerOwner;

using TickSourceFactory = std::function<std::unique_ptr<TickSource>()>;

// The metronome of one timer window: its engine, the controls that set it (the expanded form's
// Metronome box, the compact form's disc, beat counter, tempo label and 🔊 button), the flashing
// of the disc in view, and what it stores. Tempo and division go to the entry's asset or
// collection and to every entry using it; the volume, which the alarm shares, is a preference.
// The time signature is only played: the practice window stores it.
class TimerMetronome : public QObject {
    Q_OBJECT

public:
    struct Setup {
        std::unique_ptr<MetronomeEngine> engine;
        TickSourceFactory ticks; // the beat poll and the flash ends; precise QTimers when empty
        AlarmPlayer* alarm = nullptr;
        TimerOwner* owner = nullptr;            // none: nothing is stored
        std::optional<qint64> playlist_item_id; // none: nothing is stored
        int bpm = 60;
        QString subdivision;
        QString time_signature;
    };

    // `window` parents the tempo editor and the volume pop-up. The controls are created
    // parentless; the window places them.
    TimerMetronome(Setup setup, QWidget& window);
    // Stops the engine and closes its stream.
    ~TimerMetronome() override;

    MetronomeGroup* group() const { return group_; }
    BeatDisplay* compact_disc() const { return compact_disc_; }
    QLabel* beat_position_label() const { return beat_position_; }
    ClickableLabel* compact_bpm_label() const { return compact_bpm_; }
    QPushButton* volume_button() const { return volume_button_; }
    MetronomeEngine& engine() const { return *engine_; }

    bool is_running() const { return running_; }
    int current_bpm() const { return current_bpm_; }
    QString current_subdivision() const { return current_subdivision_; }
    QString time_signature() const { return time_signature_; }
    int beats_per_measure() const { return beats_per_measure_; }

    // Plays from the downbeat with the tempo and division the controls show. Does nothing while
    // running.
    void start();
    // Silences it and idles both discs; the counter keeps its beat. Does nothing while stopped.
    void stop();
    // The compact disc flashes from now on, or the large one.
    void show_compact(bool compact);

    // Live changes from the practice window, which stores them itself: each shows in the
    // controls and is heard at once while playing. The volume is stored, as a move of the
    // slider is.
    void set_bpm(int bpm);
    void set_subdivision(const QString& key);
    void set_time_signature(const QString& text);
    void set_volume(int percent);

    // The compact tempo label's editor.
    void edit_bpm_inline();
    void show_volume_popup();

signals:
    void running_changed(bool running);

private:
    void _build_compact_controls(const TickSourceFactory& ticks);
    void _setup_audio();
    void _show_bpm(int bpm);
    void _on_bpm_changed(int value);
    void _on_subdivision_changed(const QString& text);
    void _on_time_signature_changed(const QString& text);
    void _on_volume_changed(int value);
    void _apply_volume(int value);
    // Returns false when there is no entry to store on; a failure throws.
    bool _save_metronome_to_database(int bpm, const QString& subdivision);
    void _save_or_print(int bpm, const QString& subdivision, const QString& failure);
    void _save_bpm_to_db(int bpm);

    QWidget& window_;
    std::unique_ptr<MetronomeEngine> engine_;
    std::unique_ptr<BeatFlasher> flasher_;
    AlarmPlayer* alarm_;
    TimerOwner* owner_;
    std::optional<qint64> playlist_item_id_;

    bool running_ = false;
    int current_bpm_;
    QString current_subdivision_;
    QString time_signature_;
    int beats_per_measure_;

    MetronomeGroup* group_ = nullptr;
    BeatDisplay* compact_disc_ = nullptr;
    QLabel* beat_position_ = nullptr;
    ClickableLabel* compact_bpm_ = nullptr;
    QPushButton* volume_button_ = nullptr;
};

} // namespace korvane
