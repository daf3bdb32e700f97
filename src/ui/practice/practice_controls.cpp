#include "ui/practice/practice_controls.h"

#include "core/practice/practice_settings.h"
#include "practice/practice_session.h"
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

PracticeControls::PracticeControls(PracticeSession& session, QWidget* parent)
    : QWidget(parent)
    , session_(session)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12); // narrow enough for the window's default width
    layout->addWidget(_build_timer_box(), 1);
    layout->addWidget(_build_metronome_box(), 2);

    PracticeMetronome& metronome = session_.metronome();
    _show_settings();
    _show_running(metronome.is_running());
    _show_volume(metronome.volume());

    connect(spin_minutes_, &QSpinBox::valueChanged, this,
            [this](int minutes) { session_.set_minutes(minutes); });
    connect(spin_bpm_, &QSpinBox::valueChanged, &metronome, &PracticeMetronome::set_bpm);
    connect(combo_subdivision_, &QComboBox::currentTextChanged, this, [this](const QString& label) {
        session_.metronome().set_subdivision(subdivision_key(label));
    });
    connect(combo_time_signature_, &QComboBox::currentTextChanged, &metronome,
            &PracticeMetronome::set_time_signature);
    connect(play_button_, &QPushButton::clicked, this, &PracticeControls::_toggle_metronome);
    connect(volume_slider_, &QSlider::valueChanged, &metronome, &PracticeMetronome::set_volume);
    connect(save_button_, &QPushButton::clicked, this, &PracticeControls::save_requested);

    connect(&session_, &PracticeSession::run_settings_changed, this,
            &PracticeControls::_show_settings);
    connect(&session_, &PracticeSession::current_entry_changed, this,
            &PracticeControls::_show_settings);
    connect(&metronome, &PracticeMetronome::running_changed, this,
            &PracticeControls::_show_running);
    connect(&metronome, &PracticeMetronome::volume_changed, this, &PracticeControls::_show_volume);
}

QWidget* PracticeControls::_build_timer_box()
{
    auto* box = new QGroupBox(QStringLiteral("Timer"));
    auto* layout = new QHBoxLayout(box);
    apply_standard_margins(layout, 8, 8);
    spin_minutes_ = new QSpinBox;
    spin_minutes_->setRange(DURATION_CONTROL_MIN, DURATION_CONTROL_MAX);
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
    layout->addWidget(buddy_label(QStringLiteral("BPM:"), spin_bpm_));
    layout->addWidget(spin_bpm_);
    layout->addSpacing(10);
    combo_time_signature_ = new QComboBox;
    combo_time_signature_->addItems(time_signatures());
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
    volume_slider_->setFixedWidth(100);
    volume_column->addWidget(buddy_label(QStringLiteral("Volume:"), volume_slider_));
    volume_column->addWidget(volume_slider_);
    volume_label_ = new QLabel;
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

// The controls show the session; showing is no edit to hand back.
void PracticeControls::_show_settings()
{
    const QSignalBlocker minutes_blocker(spin_minutes_);
    const QSignalBlocker bpm_blocker(spin_bpm_);
    const QSignalBlocker signature_blocker(combo_time_signature_);
    const QSignalBlocker subdivision_blocker(combo_subdivision_);
    const PracticeMetronome& metronome = session_.metronome();
    spin_minutes_->setValue(session_.minutes());
    spin_bpm_->setValue(metronome.bpm());
    if (combo_time_signature_->findText(metronome.time_signature()) < 0)
        combo_time_signature_->addItem(metronome.time_signature());
    combo_time_signature_->setCurrentText(metronome.time_signature());
    select_text(combo_subdivision_, subdivision_label(metronome.subdivision()));
    set_style_property(save_button_, "dirty",
                       session_.has_unsaved_metronome() ? QStringLiteral("true")
                                                        : QStringLiteral("false"));
}

bool PracticeControls::is_dirty() const
{
    return session_.has_unsaved_metronome();
}

void PracticeControls::show_saved()
{
    save_button_->setText(QString::fromUtf8("Saved \u2713"));
    QTimer::singleShot(SAVED_MARK_MS, save_button_,
                       [button = save_button_] { button->setText(QStringLiteral("Save")); });
}

void PracticeControls::_toggle_metronome()
{
    PracticeMetronome& metronome = session_.metronome();
    if (metronome.is_running()) {
        metronome.stop();
        return;
    }
    // The face follows the engine: without a sound output the button stays on play.
    if (const std::optional<QString> error = metronome.start())
        emit message(QStringLiteral("The metronome could not start: %1").arg(*error));
}

void PracticeControls::_show_running(bool running)
{
    play_button_->setText(running ? QString::fromUtf8("\u23F8") : QString::fromUtf8("\u25B6"));
    set_style_property(play_button_, "playing",
                       running ? QStringLiteral("true") : QStringLiteral("false"));
}

void PracticeControls::_show_volume(int percent)
{
    const QSignalBlocker blocker(volume_slider_);
    volume_slider_->setValue(percent);
    volume_label_->setText(QStringLiteral("%1%").arg(percent));
}

} // namespace korvane
