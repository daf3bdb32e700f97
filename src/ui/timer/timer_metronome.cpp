#include "ui/timer/timer_metronome.h"

#include "audio/metronome_engine.h"
#include "core/database/store.h"
#include "core/logging.h"
#include "core/practice/practice_settings.h"
#include "practice/practice_metronome.h"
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
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <exception>

namespace korvane {

namespace {

constexpr int COMPACT_DISC_SIZE = 28;
constexpr int COMPACT_BUTTON_SIZE = 28;

QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

TimerMetronome::TimerMetronome(Setup setup, QWidget& window)
    : window_(window)
    , own_metronome_(setup.shared ? nullptr
                                  : std::make_unique<PracticeMetronome>(std::move(setup.engine)))
    , metronome_(setup.shared ? setup.shared : own_metronome_.get())
    , owner_(setup.owner)
    , playlist_item_id_(setup.playlist_item_id)
{
    if (own_metronome_) {
        own_metronome_->set_alarm(setup.alarm);
        own_metronome_->set_values(setup.bpm, setup.subdivision, setup.time_signature);
    }
    MetronomeEngine* engine = &metronome_->engine();
    flasher_ = std::make_unique<BeatFlasher>([engine] { return engine->due_beats(); },
                                             [engine] { engine->report_xruns(); },
                                             make_ticks(setup.ticks));

    group_ = new MetronomeGroup(metronome_->bpm(), metronome_->subdivision(),
                                metronome_->time_signature(), make_ticks(setup.ticks));
    _build_compact_controls(setup.ticks);
    flasher_->set_display(group_->beat_indicator());
    _show_settings();
    _show_volume(metronome_->volume());
    if (metronome_->is_running())
        flasher_->start();

    connect(group_->spin_bpm(), &QSpinBox::valueChanged, this, &TimerMetronome::_on_bpm_changed);
    connect(group_->combo_subdivision(), &QComboBox::currentTextChanged, this,
            &TimerMetronome::_on_subdivision_changed);
    connect(group_->combo_time_signature(), &QComboBox::currentTextChanged, metronome_,
            &PracticeMetronome::set_time_signature);
    connect(group_->volume_slider(), &QSlider::valueChanged, metronome_,
            &PracticeMetronome::set_volume);
    connect(metronome_, &PracticeMetronome::settings_changed, this,
            &TimerMetronome::_show_settings);
    connect(metronome_, &PracticeMetronome::volume_changed, this, &TimerMetronome::_show_volume);
    connect(metronome_, &PracticeMetronome::running_changed, this, &TimerMetronome::_show_running);
}

TimerMetronome::~TimerMetronome()
{
    store_write_.flush();
    flasher_->stop();
}

MetronomeEngine& TimerMetronome::engine() const
{
    return metronome_->engine();
}

bool TimerMetronome::is_running() const
{
    return metronome_->is_running();
}

int TimerMetronome::current_bpm() const
{
    return metronome_->bpm();
}

QString TimerMetronome::current_subdivision() const
{
    return metronome_->subdivision();
}

QString TimerMetronome::time_signature() const
{
    return metronome_->time_signature();
}

int TimerMetronome::beats_per_measure() const
{
    return metronome_->beats_per_measure();
}

void TimerMetronome::_build_compact_controls(const TickSourceFactory& ticks)
{
    compact_disc_ = new BeatDisplay(make_ticks(ticks));
    compact_disc_->setObjectName(QStringLiteral("CompactBeatIndicator"));
    compact_disc_->setFixedSize(COMPACT_DISC_SIZE, COMPACT_DISC_SIZE);

    beat_position_ = new QLabel;
    beat_position_->setObjectName(QStringLiteral("BeatPosition"));
    beat_position_->setAccessibleName(QStringLiteral("Beat"));
    connect(compact_disc_, &BeatDisplay::counter_changed, beat_position_, &QLabel::setText);

    compact_bpm_ = new ClickableLabel;
    compact_bpm_->setObjectName(QStringLiteral("CompactBpmLabel"));
    compact_bpm_->setToolTip(QStringLiteral("Click to edit BPM"));
    compact_bpm_->setAccessibleName(QStringLiteral("Tempo"));
    connect(compact_bpm_, &ClickableLabel::clicked, this, &TimerMetronome::edit_bpm_inline);

    volume_button_ = new QPushButton(QStringLiteral("🔊"));
    volume_button_->setObjectName(QStringLiteral("CompactIconBtn"));
    volume_button_->setFixedSize(COMPACT_BUTTON_SIZE, COMPACT_BUTTON_SIZE);
    volume_button_->setToolTip(QStringLiteral("Volume control"));
    volume_button_->setAccessibleName(QStringLiteral("Volume control"));
    connect(volume_button_, &QPushButton::clicked, this, &TimerMetronome::show_volume_popup);
}

// The controls show the metronome; showing is no edit to store.
void TimerMetronome::_show_settings()
{
    const QSignalBlocker bpm_blocker(group_->spin_bpm());
    const QSignalBlocker subdivision_blocker(group_->combo_subdivision());
    const QSignalBlocker signature_blocker(group_->combo_time_signature());
    group_->spin_bpm()->setValue(metronome_->bpm());
    group_->combo_subdivision()->setCurrentText(subdivision_label(metronome_->subdivision()));
    QComboBox* signature = group_->combo_time_signature();
    if (signature->findText(metronome_->time_signature()) < 0)
        signature->addItem(metronome_->time_signature());
    signature->setCurrentText(metronome_->time_signature());
    compact_bpm_->setText(QStringLiteral("♩%1").arg(metronome_->bpm()));
    // A beat the new measure lacks sends the count back to the first.
    group_->beat_indicator()->set_beats_per_measure(metronome_->beats_per_measure());
    compact_disc_->set_beats_per_measure(metronome_->beats_per_measure());
}

void TimerMetronome::_show_volume(int percent)
{
    const QSignalBlocker blocker(group_->volume_slider());
    group_->volume_slider()->setValue(percent);
    group_->volume_label()->setText(QStringLiteral("%1%").arg(percent));
}

void TimerMetronome::_show_running(bool running)
{
    if (running) {
        flasher_->start();
    } else {
        flasher_->stop();
        group_->beat_indicator()->reset();
        compact_disc_->reset();
    }
    emit running_changed(running);
}

void TimerMetronome::start()
{
    // Without an output it stays silent and the discs dark; the engine has logged why.
    metronome_->start();
}

void TimerMetronome::stop()
{
    metronome_->stop();
}

void TimerMetronome::show_compact(bool compact)
{
    flasher_->set_display(compact ? compact_disc_ : group_->beat_indicator());
}

void TimerMetronome::edit_bpm_inline()
{
    bool accepted = false;
    const int bpm =
        QInputDialog::getInt(&window_, QStringLiteral("Edit BPM"), QStringLiteral("Tempo (BPM):"),
                             metronome_->bpm(), BPM_CONTROL_MIN, BPM_CONTROL_MAX, 1, &accepted);
    if (!accepted || bpm == metronome_->bpm())
        return;
    metronome_->set_bpm(bpm);
    _store_later(QStringLiteral("Error saving BPM: "));
    store_write_.flush();
}

void TimerMetronome::show_volume_popup()
{
    auto* popup = new VolumePopup(*group_->volume_slider(), &window_);
    popup->show_below(*volume_button_);
}

void TimerMetronome::_on_bpm_changed(int value)
{
    metronome_->set_bpm(value);
    _store_later(QStringLiteral("Error saving BPM: "));
}

void TimerMetronome::_on_subdivision_changed(const QString& text)
{
    metronome_->set_subdivision(subdivision_key(text));
    _store_later(QStringLiteral("Error saving subdivision: "));
}

void TimerMetronome::flush()
{
    store_write_.flush();
}

void TimerMetronome::_store_later(const QString& failure)
{
    const int bpm = metronome_->bpm();
    const QString subdivision = metronome_->subdivision();
    store_write_.schedule([this, bpm, subdivision, failure] {
        try {
            if (_save_metronome_to_database(bpm, subdivision))
                logging::console_print(QStringLiteral("Saved BPM %1 for playlist item %2")
                                           .arg(bpm)
                                           .arg(*playlist_item_id_));
        } catch (const std::exception& error) {
            logging::console_print(failure + error_text(error));
        }
    });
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

} // namespace korvane
