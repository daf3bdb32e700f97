#include "ui/practice/practice_controls.h"

#include "core/practice/effective_settings.h"
#include "ui/style/style.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

QLabel* buddy_label(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

void select_text(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

PracticeControls::PracticeControls(std::unique_ptr<MetronomeEngine> metronome, QWidget* parent)
    : QWidget(parent)
    , metro_engine_(std::move(metronome))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12); // narrow enough for the window's default width
    layout->addWidget(_build_timer_box(), 1);
    layout->addWidget(_build_metronome_box(), 2);

    connect(spin_minutes_, &QSpinBox::valueChanged, this, &PracticeControls::duration_changed);
    connect(spin_bpm_, &QSpinBox::valueChanged, this, &PracticeControls::_on_bpm_changed);
    connect(combo_subdivision_, &QComboBox::currentTextChanged, this,
            &PracticeControls::_on_subdivision_changed);
    connect(combo_time_signature_, &QComboBox::currentTextChanged, this,
            &PracticeControls::_on_time_signature_changed);
    connect(play_button_, &QPushButton::clicked, this, [this] {
        if (metro_running_)
            stop_metronome();
        else
            start_metronome();
    });
    connect(volume_slider_, &QSlider::valueChanged, this, &PracticeControls::_on_volume_changed);
    connect(save_button_, &QPushButton::clicked, this, &PracticeControls::save_requested);

    // The metronome starts from the row's values.
    metro_engine_->set_volume(volume_slider_->value() / 100.0);
    metro_engine_->set_bpm(bpm());
    metro_engine_->set_subdivision(subdivision_key());
    metro_engine_->set_beats_per_measure(beats_per_measure(time_signature()));
}

PracticeControls::~PracticeControls()
{
    metro_engine_->stop();
}

QWidget* PracticeControls::_build_timer_box()
{
    auto* box = new QGroupBox(QStringLiteral("Timer"));
    auto* layout = new QHBoxLayout(box);
    apply_standard_margins(layout, 8, 8);
    spin_minutes_ = new QSpinBox;
    spin_minutes_->setRange(DURATION_CONTROL_MIN, DURATION_CONTROL_MAX);
    spin_minutes_->setValue(INITIAL_DURATION);
    spin_minutes_->setSuffix(QStringLiteral(" min"));
    layout->addWidget(buddy_label(QStringLiteral("Duration:"), spin_minutes_));
    layout->addWidget(spin_minutes_);
    layout->addStretch();
    return box;
}

QWidget* PracticeControls::_build_metronome_box()
{
    auto* box = new QGroupBox(QStringLiteral("Metronome"));
    auto* layout = new QHBoxLayout(box);
    apply_standard_margins(layout, 8, 12);
    spin_bpm_ = new QSpinBox;
    spin_bpm_->setRange(BPM_CONTROL_MIN, BPM_CONTROL_MAX);
    spin_bpm_->setValue(INITIAL_BPM);
    layout->addWidget(buddy_label(QStringLiteral("BPM:"), spin_bpm_));
    layout->addWidget(spin_bpm_);
    layout->addSpacing(10);
    combo_time_signature_ = new QComboBox;
    combo_time_signature_->addItems(time_signatures());
    combo_time_signature_->setCurrentText(QString(DEFAULT_TIME_SIGNATURE));
    layout->addWidget(buddy_label(QStringLiteral("Time Sig:"), combo_time_signature_));
    layout->addWidget(combo_time_signature_);
    layout->addSpacing(10);
    combo_subdivision_ = new QComboBox;
    combo_subdivision_->addItems(subdivision_display_labels());
    layout->addWidget(buddy_label(QStringLiteral("Division:"), combo_subdivision_));
    layout->addWidget(combo_subdivision_);
    layout->addSpacing(10);

    play_button_ = new QPushButton(QString::fromUtf8("\u25B6"));
    play_button_->setObjectName(QStringLiteral("MetronomePlayBtn"));
    play_button_->setToolTip(QStringLiteral("Start/Stop Metronome"));
    play_button_->setAccessibleName(QStringLiteral("Start/Stop Metronome"));
    play_button_->setFixedWidth(36);
    play_button_->setFocusPolicy(Qt::NoFocus);
    set_style_property(play_button_, "playing", QStringLiteral("false"));
    layout->addWidget(play_button_);
    layout->addSpacing(6);

    auto* volume_column = new QVBoxLayout;
    volume_column->setSpacing(2);
    volume_slider_ = new QSlider(Qt::Horizontal);
    volume_slider_->setRange(0, 100);
    volume_slider_->setValue(INITIAL_VOLUME);
    volume_slider_->setFixedWidth(100);
    volume_column->addWidget(buddy_label(QStringLiteral("Volume:"), volume_slider_));
    volume_column->addWidget(volume_slider_);
    volume_label_ = new QLabel(QStringLiteral("%1%").arg(INITIAL_VOLUME));
    volume_label_->setObjectName(QStringLiteral("VolumePercent"));
    volume_label_->setFixedWidth(35);
    volume_column->addWidget(volume_label_, 0, Qt::AlignHCenter);
    layout->addLayout(volume_column);
    layout->addSpacing(6);

    save_button_ = new QPushButton(QStringLiteral("Save"));
    save_button_->setObjectName(QStringLiteral("MetronomeSaveBtn"));
    save_button_->setToolTip(QStringLiteral("Save metronome settings for this item"));
    save_button_->setFocusPolicy(Qt::NoFocus);
    set_style_property(save_button_, "dirty", QStringLiteral("false"));
    layout->addWidget(save_button_);
    return box;
}

void PracticeControls::set_values(std::optional<int> minutes, int bpm,
                                  const QString& time_signature, const QString& subdivision)
{
    const QSignalBlocker minutes_blocker(spin_minutes_);
    const QSignalBlocker bpm_blocker(spin_bpm_);
    const QSignalBlocker signature_blocker(combo_time_signature_);
    const QSignalBlocker subdivision_blocker(combo_subdivision_);
    if (minutes)
        spin_minutes_->setValue(*minutes);
    spin_bpm_->setValue(bpm);
    select_text(combo_time_signature_, time_signature);
    select_text(combo_subdivision_, subdivision);
}

void PracticeControls::fill_from(const PlaylistItem& entry)
{
    set_values(duration_control_value(entry), bpm_control_value(entry),
               time_signature_control_value(entry), subdivision_control_label(entry));
    _set_dirty(false);
}

void PracticeControls::revert_metronome_to(const PlaylistItem& entry)
{
    set_values(std::nullopt, bpm_control_value(entry), time_signature_control_value(entry),
               subdivision_control_label(entry));
    _set_dirty(false);
}

void PracticeControls::reset()
{
    set_values(INITIAL_DURATION, INITIAL_BPM, QString(DEFAULT_TIME_SIGNATURE),
               subdivision_label(std::nullopt));
    _set_dirty(false);
}

int PracticeControls::minutes() const
{
    return spin_minutes_->value();
}

int PracticeControls::bpm() const
{
    return spin_bpm_->value();
}

QString PracticeControls::time_signature() const
{
    return combo_time_signature_->currentText();
}

QString PracticeControls::subdivision_key() const
{
    return korvane::subdivision_key(combo_subdivision_->currentText());
}

void PracticeControls::show_saved()
{
    save_button_->setText(QString::fromUtf8("Saved \u2713"));
    _set_dirty(false);
    QTimer::singleShot(SAVED_MARK_MS, save_button_,
                       [button = save_button_] { button->setText(QStringLiteral("Save")); });
}

void PracticeControls::start_metronome()
{
    if (metro_running_)
        return;
    metro_engine_->set_subdivision(subdivision_key());
    metro_engine_->set_bpm(bpm());
    metro_engine_->set_beats_per_measure(beats_per_measure(time_signature()));
    const std::optional<QString> error = metro_engine_->start();
    // The face follows the engine: without a sound output the button stays on play.
    metro_running_ = metro_engine_->is_running();
    if (!metro_running_) {
        emit message(QStringLiteral("The metronome could not start: %1")
                         .arg(error.value_or(QStringLiteral("the audio output did not open"))));
        return;
    }
    play_button_->setText(QString::fromUtf8("\u23F8"));
    set_style_property(play_button_, "playing", QStringLiteral("true"));
}

void PracticeControls::stop_metronome()
{
    if (!metro_running_)
        return;
    metro_running_ = false;
    metro_engine_->stop();
    play_button_->setText(QString::fromUtf8("\u25B6"));
    set_style_property(play_button_, "playing", QStringLiteral("false"));
}

void PracticeControls::_set_dirty(bool dirty)
{
    dirty_ = dirty;
    set_style_property(save_button_, "dirty",
                       dirty ? QStringLiteral("true") : QStringLiteral("false"));
}

// Edits change only what plays, never the library, and mark the row unsaved.
void PracticeControls::_on_bpm_changed(int value)
{
    if (metro_running_)
        metro_engine_->set_bpm(value);
    _set_dirty(true);
}

void PracticeControls::_on_subdivision_changed(const QString& label)
{
    if (metro_running_)
        metro_engine_->set_subdivision(korvane::subdivision_key(label));
    _set_dirty(true);
}

void PracticeControls::_on_time_signature_changed(const QString& text)
{
    if (metro_running_)
        metro_engine_->set_beats_per_measure(beats_per_measure(text));
    _set_dirty(true);
}

void PracticeControls::_on_volume_changed(int value)
{
    volume_label_->setText(QStringLiteral("%1%").arg(value));
    metro_engine_->set_volume(value / 100.0);
}

} // namespace korvane
