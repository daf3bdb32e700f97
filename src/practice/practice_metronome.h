#pragma once

#include "audio/metronome_engine.h"
#include "core/utils/settled_write.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

class AlarmPlayer;

// The one metronome of a practice session: what it plays (tempo, subdivision, time signature),
// its volume and whether it runs. The practice window's bottom row and the timer window both
// show and change it, so what either shows is what is heard. The volume is the stored
// preference the alarm shares; it is written once a change settles.
class PracticeMetronome : public QObject {
    Q_OBJECT

public:
    // `engine` is the audio engine it plays through (tests pass one on a silent output).
    explicit PracticeMetronome(std::unique_ptr<MetronomeEngine> engine, QObject* parent = nullptr);
    ~PracticeMetronome() override;

    int bpm() const { return bpm_; }
    QString subdivision() const { return subdivision_; } // key
    QString time_signature() const { return time_signature_; }
    int beats_per_measure() const;
    int volume() const { return volume_; } // percent
    bool is_running() const { return running_; }
    MetronomeEngine& engine() const { return *engine_; }

    // Each change is heard at once while playing; a value equal to the current one, or a
    // subdivision key that does not exist, changes nothing.
    void set_bpm(int bpm);
    void set_subdivision(const QString& key);
    void set_time_signature(const QString& text);
    // The three at once, with one change notice.
    void set_values(int bpm, const QString& subdivision, const QString& time_signature);
    void set_volume(int percent);
    // The alarm that rings with the metronome's volume.
    void set_alarm(AlarmPlayer* alarm);

    // Plays from the downbeat; returns why the output did not open (it then stays stopped).
    std::optional<QString> start();
    void stop();
    // Writes a volume change that has not settled yet.
    void flush();

signals:
    // Tempo, subdivision or time signature changed.
    void settings_changed();
    void volume_changed(int percent);
    void running_changed(bool running);

private:
    void _apply_volume();

    std::unique_ptr<MetronomeEngine> engine_;
    AlarmPlayer* alarm_ = nullptr;
    int bpm_;
    QString subdivision_;
    QString time_signature_;
    int volume_;
    bool running_ = false;
    SettledWrite volume_write_;
};

} // namespace korvane
