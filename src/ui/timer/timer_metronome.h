#pragma once

#include "core/utils/settled_write.h"
#include "practice/tick_source.h"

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
class PracticeMetronome;
class TimerOwner;

// The metronome controls of one timer window (the expanded form's Metronome box, the compact
// form's disc, beat counter, tempo label and 🔊 button), the flashing of the disc in view, and
// what they store. They show and change the session's metronome, which the practice window's
// bottom row shows too, so both always agree with what is heard. Tempo and division go to the
// entry's asset or collection and to every entry using it, once an edit settles; the volume,
// which the alarm shares, is the metronome's preference. The time signature is only played: the
// practice window stores it.
class TimerMetronome : public QObject {
    Q_OBJECT

public:
    struct Setup {
        // The session's metronome; none: the window plays one of its own on `engine`.
        PracticeMetronome* shared = nullptr;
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
    // Writes a tempo edit that has not settled; a metronome of its own stops.
    ~TimerMetronome() override;

    MetronomeGroup* group() const { return group_; }
    BeatDisplay* compact_disc() const { return compact_disc_; }
    QLabel* beat_position_label() const { return beat_position_; }
    ClickableLabel* compact_bpm_label() const { return compact_bpm_; }
    QPushButton* volume_button() const { return volume_button_; }
    MetronomeEngine& engine() const;
    PracticeMetronome& state() const { return *metronome_; }

    bool is_running() const;
    int current_bpm() const;
    QString current_subdivision() const;
    QString time_signature() const;
    int beats_per_measure() const;

    // Plays from the downbeat with the tempo and division the controls show. Does nothing while
    // running.
    void start();
    // Silences it and idles both discs; the counter keeps its beat. Does nothing while stopped.
    void stop();
    // The compact disc flashes from now on, or the large one.
    void show_compact(bool compact);

    // Writes a tempo or division edit that has not settled yet.
    void flush();

    // The compact tempo label's editor.
    void edit_bpm_inline();
    void show_volume_popup();

signals:
    void running_changed(bool running);

private:
    void _build_compact_controls(const TickSourceFactory& ticks);
    void _show_settings();
    void _show_volume(int percent);
    void _show_running(bool running);
    void _on_bpm_changed(int value);
    void _on_subdivision_changed(const QString& text);
    // Stores tempo and division once the edit settles.
    void _store_later(const QString& failure);
    // Returns false when there is no entry to store on; a failure throws.
    bool _save_metronome_to_database(int bpm, const QString& subdivision);

    QWidget& window_;
    std::unique_ptr<PracticeMetronome> own_metronome_;
    PracticeMetronome* metronome_;
    std::unique_ptr<BeatFlasher> flasher_;
    TimerOwner* owner_;
    std::optional<qint64> playlist_item_id_;
    SettledWrite store_write_;

    MetronomeGroup* group_ = nullptr;
    BeatDisplay* compact_disc_ = nullptr;
    QLabel* beat_position_ = nullptr;
    ClickableLabel* compact_bpm_ = nullptr;
    QPushButton* volume_button_ = nullptr;
};

} // namespace korvane
