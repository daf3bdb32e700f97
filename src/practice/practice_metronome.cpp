#include "practice/practice_metronome.h"

#include "audio/alarm_player.h"
#include "core/logging.h"
#include "core/practice/practice_settings.h"
#include "core/preferences.h"

#include <QSettings>

#include <algorithm>

namespace korvane {

PracticeMetronome::PracticeMetronome(std::unique_ptr<MetronomeEngine> engine, QObject* parent)
    : QObject(parent)
    , engine_(engine ? std::move(engine) : std::make_unique<MetronomeEngine>())
    , bpm_(DEFAULT_BPM)
    , subdivision_(DEFAULT_SUBDIVISION)
    , time_signature_(DEFAULT_TIME_SIGNATURE)
    , volume_(std::clamp(prefs::read(prefs::METRONOME_VOLUME), 0, 100))
{
    engine_->set_bpm(bpm_);
    engine_->set_subdivision(subdivision_);
    engine_->set_beats_per_measure(beats_per_measure());
    _apply_volume();
}

PracticeMetronome::~PracticeMetronome()
{
    volume_write_.flush();
    engine_->stop();
}

int PracticeMetronome::beats_per_measure() const
{
    return korvane::beats_per_measure(time_signature_);
}

void PracticeMetronome::set_bpm(int bpm)
{
    set_values(bpm, subdivision_, time_signature_);
}

void PracticeMetronome::set_subdivision(const QString& key)
{
    set_values(bpm_, key, time_signature_);
}

void PracticeMetronome::set_time_signature(const QString& text)
{
    set_values(bpm_, subdivision_, text);
}

void PracticeMetronome::set_values(int bpm, const QString& subdivision,
                                   const QString& time_signature)
{
    bpm = std::clamp(bpm, ENGINE_BPM_MIN, ENGINE_BPM_MAX);
    const QString key = subdivision_ticks(subdivision) ? subdivision : subdivision_;
    const QString signature = time_signature.isEmpty() ? time_signature_ : time_signature;
    if (bpm == bpm_ && key == subdivision_ && signature == time_signature_)
        return;
    bpm_ = bpm;
    subdivision_ = key;
    time_signature_ = signature;
    engine_->set_bpm(bpm_);
    engine_->set_subdivision(subdivision_);
    engine_->set_beats_per_measure(beats_per_measure());
    emit settings_changed();
}

void PracticeMetronome::set_volume(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == volume_)
        return;
    volume_ = percent;
    _apply_volume();
    volume_write_.schedule([percent] {
        auto settings = prefs::open_scope(prefs::METRONOME_VOLUME.scope);
        prefs::write(*settings, prefs::METRONOME_VOLUME, percent);
        settings->sync();
        if (settings->status() != QSettings::NoError)
            logging::console_print(QStringLiteral("Error saving volume: could not write %1")
                                       .arg(settings->fileName()));
    });
    emit volume_changed(percent);
}

void PracticeMetronome::set_alarm(AlarmPlayer* alarm)
{
    alarm_ = alarm;
    _apply_volume();
}

void PracticeMetronome::_apply_volume()
{
    engine_->set_volume(volume_ / 100.0);
    if (alarm_)
        alarm_->set_volume(volume_ / 100.0);
}

std::optional<QString> PracticeMetronome::start()
{
    if (running_)
        return std::nullopt;
    const std::optional<QString> error = engine_->start();
    running_ = engine_->is_running();
    if (running_)
        emit running_changed(true);
    return running_ ? std::nullopt
                    : std::optional<QString>(
                          error.value_or(QStringLiteral("the audio output did not open")));
}

void PracticeMetronome::stop()
{
    if (!running_)
        return;
    running_ = false;
    engine_->stop();
    emit running_changed(false);
}

void PracticeMetronome::flush()
{
    volume_write_.flush();
}

} // namespace korvane
