#include "ui/timer/metronome_group.h"

#include "core/practice/practice_settings.h"
#include "practice/tick_source.h"
#include "ui/timer/beat_display.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

namespace korvane {

namespace {

constexpr int INITIAL_VOLUME = 80;
constexpr int VOLUME_SLIDER_WIDTH = 120;
constexpr int DISC_MIN = 80;
constexpr int DISC_MAX = 120;

} // namespace

MetronomeGroup::MetronomeGroup(int bpm, const QString& subdivision, const QString& time_signature,
                               std::unique_ptr<TickSource> flash_end, QWidget* parent)
    : QGroupBox(QStringLiteral("Metronome"), parent)
{
    setAccessibleName(QStringLiteral("Metronome"));
    auto* layout = new QHBoxLayout(this);
    auto* form = new QFormLayout;

    spin_bpm_ = new QSpinBox(this);
    spin_bpm_->setRange(BPM_CONTROL_MIN, BPM_CONTROL_MAX);
    spin_bpm_->setSuffix(QStringLiteral(" bpm"));
    spin_bpm_->setValue(bpm);
    spin_bpm_->setAccessibleName(QStringLiteral("Tempo"));
    form->addRow(QStringLiteral("BPM:"), spin_bpm_);

    combo_time_signature_ = new QComboBox(this);
    combo_time_signature_->addItems(time_signatures());
    // A stored signature the list lacks is kept, so the measure plays as stored.
    if (combo_time_signature_->findText(time_signature) < 0)
        combo_time_signature_->addItem(time_signature);
    combo_time_signature_->setCurrentText(time_signature);
    combo_time_signature_->setAccessibleName(QStringLiteral("Time signature"));
    form->addRow(QStringLiteral("Time Sig:"), combo_time_signature_);

    combo_subdivision_ = new QComboBox(this);
    combo_subdivision_->addItems(subdivision_display_labels());
    combo_subdivision_->setCurrentText(subdivision_label(subdivision));
    combo_subdivision_->setAccessibleName(QStringLiteral("Division"));
    form->addRow(QStringLiteral("Division:"), combo_subdivision_);

    auto* volume_row = new QHBoxLayout;
    volume_slider_ = new QSlider(Qt::Horizontal, this);
    volume_slider_->setRange(0, 100);
    volume_slider_->setValue(INITIAL_VOLUME);
    volume_slider_->setFixedWidth(VOLUME_SLIDER_WIDTH);
    volume_slider_->setAccessibleName(QStringLiteral("Volume"));
    volume_label_ = new QLabel(QStringLiteral("%1%").arg(INITIAL_VOLUME), this);
    volume_label_->setObjectName(QStringLiteral("VolumePercent"));
    volume_label_->setAccessibleName(QStringLiteral("Volume percent"));
    volume_row->addWidget(volume_slider_);
    volume_row->addWidget(volume_label_);
    form->addRow(QStringLiteral("Volume:"), volume_row);
    layout->addLayout(form);

    beat_indicator_ =
        flash_end ? new BeatDisplay(std::move(flash_end), this) : new BeatDisplay(this);
    beat_indicator_->setObjectName(QStringLiteral("BeatIndicator"));
    beat_indicator_->setMinimumSize(DISC_MIN, DISC_MIN);
    beat_indicator_->setMaximumSize(DISC_MAX, DISC_MAX);
    beat_indicator_->set_beats_per_measure(beats_per_measure(time_signature));
    layout->addWidget(beat_indicator_);
}

QString MetronomeGroup::subdivision_key() const
{
    return korvane::subdivision_key(combo_subdivision_->currentText());
}

} // namespace korvane
