#include "ui/timer/timer_metronome.h"

#include "audio/alarm_player.h"
#include "audio/metronome_engine.h"
#include "core/database/store.h"
#include "core/logging.h"
#include "core/practice/practice_settings.h"
#include "core/preferences.h"
#include "practice/tick_source.h"
#include "ui/timer/beat_display.h"
#include "ui/timer/beat_flasher.h"
#include "ui/timer/clickable_label.h"
#include "ui/timer/metronome_group.h"
#include "ui/timer/timer_owner.h"
#include "ui/timer/volume_popup.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <exception>

namespace korvane {

namespace {

constexpr int COMPACT_DISC_SIZE = 28;
constexpr int COMPACT_BUTTON_SIZE = 28;

std::unique_ptr<TickSource> make_ticks(const TickSourceFactory& factory)
{
    return factory ? factory() : std::make_unique<QTimerTickSource>();
}

QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

TimerMetronome::TimerMetronome(Setup setup, QWidget& window)
    : window_(window)
    , engine_(setup.engine ? std::move(setup.engine)
                           : std::make_unique<MetronomeEngine>(
                                 44100, korvane::beats_per_measure(setup.time_signature)))
    , alarm_(setup.alarm)
    , owner_(setup.owner)
    , playlist_item_id_(setup.playlist_item_id)
    , current_bpm_(setup.bpm)
    , current_subdivision_(subdivision_ticks(setup.subdivision) ? setup.subdivision
                                                                : QString(DEFAULT_SUBDIVISION))
    , time_signature_(setup.time_signature)
    , beats_per_measure_(korvane::beats_per_measure(setup.time_signature))
{
    MetronomeEngine* engine = engine_.get();
    flasher_ = std::make_unique<BeatFlasher>([engine] { return engine->due_beats(); },
                                             [engine] { engine->report_xruns(); },
                                             make_ticks(setup.ticks));

    group_ = new MetronomeGroup(setup.bpm, current_subdivision_, time_signature_,
                                make_ticks(setup.ticks));
    _build_compact_controls(setup.ticks);
    flasher_->set_display(group_->beat_indicator());

    connect(group_->spin_bpm(), &QSpinBox::valueChanged, this, &TimerMetronome::_on_bpm_changed);
    connect(group_->combo_subdivision(), &QComboBox::currentTextChanged, this,
            &TimerMetronome::_on_subdivision_changed);
    connect(group_->combo_time_signature(), &QComboBox::currentTextChanged, this,
            &TimerMetronome::_on_time_signature_changed);
    connect(group_->volume_slider(), &QSlider::valueChanged, this,
            &TimerMetronome::_on_volume_changed);
    _setup_audio();
}

TimerMetronome::~TimerMetronome()
{
    flasher_->stop();
    engine_->stop();
}

void TimerMetronome::_build_compact_controls(const TickSourceFactory& ticks)
{
    compact_disc_ = new BeatDisplay(make_ticks(ticks));
    compact_disc_->setObjectName(QStringLiteral("CompactBeatIndicator"));
    compact_disc_->setFixedSize(COMPACT_DISC_SIZE, COMPACT_DISC_SIZE);
    compact_disc_->set_beats_per_measure(beats_per_measure_);

    beat_position_ = new QLabel;
    beat_position_->setObjectName(QStringLiteral("BeatPosition"));
    beat_position_->setAccessibleName(QStringLiteral("Beat"));
    connect(compact_disc_, &BeatDisplay::counter_changed, beat_position_, &QLabel::setText);

    compact_bpm_ = new ClickableLabel;
    compact_bpm_->setObjectName(QStringLiteral("CompactBpmLabel"));
    compact_bpm_->setToolTip(QStringLiteral("Click to edit BPM"));
    compact_bpm_->setAccessibleName(QStringLiteral("Tempo"));
    _show_bpm(current_bpm_);
    connect(compact_bpm_, &ClickableLabel::clicked, this, &TimerMetronome::edit_bpm_inline);

    volume_button_ = new QPushButton(QStringLiteral("🔊"));
    volume_button_->setObjectName(QStringLiteral("CompactIconBtn"));
    volume_button_->setFixedSize(COMPACT_BUTTON_SIZE, COMPACT_BUTTON_SIZE);
    volume_button_->setToolTip(QStringLiteral("Volume control"));
    volume_button_->setAccessibleName(QStringLiteral("Volume control"));
    connect(volume_button_, &QPushButton::clicked, this, &TimerMetronome::show_volume_popup);
}

// The alarm shares the metronome's volume, so both sound alike.
void TimerMetronome::_setup_audio()
{
    const int volume = std::clamp(prefs::read(prefs::METRONOME_VOLUME), 0, 100);
    engine_->set_beats_per_measure(beats_per_measure_);
    engine_->set_bpm(current_bpm_);
    engine_->set_subdivision(current_subdivision_);
    // Showing the stored volume is no change to store again.
    const QSignalBlocker blocker(group_->volume_slider());
    group_->volume_slider()->setValue(volume);
    _apply_volume(volume);
}

void TimerMetronome::start()
{
    if (running_)
        return;
    running_ = true;
    current_bpm_ = group_->spin_bpm()->value();
    current_subdivision_ = group_->subdivision_key();
    engine_->set_bpm(current_bpm_);
    engine_->set_subdivision(current_subdivision_);
    engine_->set_beats_per_measure(beats_per_measure_);
    // Without an output it stays silent and the discs dark; the engine has logged why.
    engine_->start();
    flasher_->start();
    emit running_changed(true);
}

void TimerMetronome::stop()
{
    if (!running_)
        return;
    running_ = false;
    flasher_->stop();
    engine_->stop();
    group_->beat_indicator()->reset();
    compact_disc_->reset();
    emit running_changed(false);
}

void TimerMetronome::show_compact(bool compact)
{
    flasher_->set_display(compact ? compact_disc_ : group_->beat_indicator());
}

void TimerMetronome::set_bpm(int bpm)
{
    const QSignalBlocker blocker(group_->spin_bpm());
    group_->spin_bpm()->setValue(bpm);
    current_bpm_ = group_->spin_bpm()->value();
    engine_->set_bpm(current_bpm_);
    _show_bpm(current_bpm_);
}

void TimerMetronome::set_subdivision(const QString& key)
{
    if (subdivision_ticks(key) == 0)
        return;
    const QSignalBlocker blocker(group_->combo_subdivision());
    group_->combo_subdivision()->setCurrentText(subdivision_label(key));
    current_subdivision_ = key;
    engine_->set_subdivision(key);
}

void TimerMetronome::set_time_signature(const QString& text)
{
    QComboBox* combo = group_->combo_time_signature();
    const QSignalBlocker blocker(combo);
    if (combo->findText(text) < 0)
        combo->addItem(text);
    combo->setCurrentText(text);
    _on_time_signature_changed(text);
}

void TimerMetronome::set_volume(int percent)
{
    group_->volume_slider()->setValue(percent);
}

void TimerMetronome::edit_bpm_inline()
{
    bool accepted = false;
    const int bpm =
        QInputDialog::getInt(&window_, QStringLiteral("Edit BPM"), QStringLiteral("Tempo (BPM):"),
                             current_bpm_, BPM_CONTROL_MIN, BPM_CONTROL_MAX, 1, &accepted);
    if (!accepted || bpm == current_bpm_)
        return;
    set_bpm(bpm);
    _save_bpm_to_db(bpm);
}

void TimerMetronome::show_volume_popup()
{
    auto* popup = new VolumePopup(*group_->volume_slider(), &window_);
    popup->show_below(*volume_button_);
}

void TimerMetronome::_show_bpm(int bpm)
{
    compact_bpm_->setText(QStringLiteral("♩%1").arg(bpm));
}

void TimerMetronome::_on_bpm_changed(int value)
{
    current_bpm_ = value;
    engine_->set_bpm(value);
    _show_bpm(value);
    _save_or_print(value, group_->subdivision_key(), QStringLiteral("Error saving BPM: "));
}

void TimerMetronome::_on_subdivision_changed(const QString& text)
{
    current_subdivision_ = subdivision_key(text);
    engine_->set_subdivision(current_subdivision_);
    _save_or_print(group_->spin_bpm()->value(), current_subdivision_,
                   QStringLiteral("Error saving subdivision: "));
}

void TimerMetronome::_on_time_signature_changed(const QString& text)
{
    time_signature_ = text;
    beats_per_measure_ = korvane::beats_per_measure(text);
    // A beat the new measure lacks sends the count back to the first.
    group_->beat_indicator()->set_beats_per_measure(beats_per_measure_);
    compact_disc_->set_beats_per_measure(beats_per_measure_);
    engine_->set_beats_per_measure(beats_per_measure_);
}

void TimerMetronome::_on_volume_changed(int value)
{
    _apply_volume(value);
    auto settings = prefs::open_scope(prefs::METRONOME_VOLUME.scope);
    prefs::write(*settings, prefs::METRONOME_VOLUME, value);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        logging::console_print(
            QStringLiteral("Error saving volume: could not write %1").arg(settings->fileName()));
}

void TimerMetronome::_apply_volume(int value)
{
    group_->volume_label()->setText(QStringLiteral("%1%").arg(value));
    engine_->set_volume(value / 100.0);
    if (alarm_)
        alarm_->set_volume(value / 100.0);
}

bool TimerMetronome::_save_metronome_to_database(int bpm, const QString& subdivision)
{
    if (!playlist_item_id_ || !owner_)
        return false;
    Store& store = owner_->store();
    const std::optional<PlaylistItem> entry = store.get_playlist_item_by_id(*playlist_item_id_);
    if (!entry)
        return false;
    if (entry->item_type == u"collection")
        store.update_collection_metronome(entry->item_id, bpm, subdivision);
    else
        store.update_metronome_everywhere(entry->item_id, bpm, subdivision);
    owner_->refresh_playlist_items();
    return true;
}

void TimerMetronome::_save_or_print(int bpm, const QString& subdivision, const QString& failure)
{
    try {
        _save_metronome_to_database(bpm, subdivision);
    } catch (const std::exception& error) {
        logging::console_print(failure + error_text(error));
    }
}

void TimerMetronome::_save_bpm_to_db(int bpm)
{
    try {
        if (_save_metronome_to_database(bpm, current_subdivision_))
            logging::console_print(QStringLiteral("Saved BPM %1 for playlist item %2")
                                       .arg(bpm)
                                       .arg(*playlist_item_id_));
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("Error saving BPM: ") + error_text(error));
    }
}

} // namespace korvane
