#pragma once

#include <QGroupBox>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace korvane {

class BeatDisplay;
class TickSource;

// The expanded timer window's "Metronome" box: tempo, time signature, division, volume and the
// large beat disc. In the compact form it stays hidden and goes on holding the settings.
class MetronomeGroup : public QGroupBox {
    Q_OBJECT

public:
    // `flash_end` ends the disc's flashes; null for a precise QTimer.
    MetronomeGroup(int bpm, const QString& subdivision, const QString& time_signature,
                   std::unique_ptr<TickSource> flash_end, QWidget* parent = nullptr);

    QSpinBox* spin_bpm() const { return spin_bpm_; }
    QComboBox* combo_time_signature() const { return combo_time_signature_; }
    QComboBox* combo_subdivision() const { return combo_subdivision_; }
    QSlider* volume_slider() const { return volume_slider_; }
    QLabel* volume_label() const { return volume_label_; }
    BeatDisplay* beat_indicator() const { return beat_indicator_; }

    // The key of the division shown.
    QString subdivision_key() const;

private:
    QSpinBox* spin_bpm_ = nullptr;
    QComboBox* combo_time_signature_ = nullptr;
    QComboBox* combo_subdivision_ = nullptr;
    QSlider* volume_slider_ = nullptr;
    QLabel* volume_label_ = nullptr;
    BeatDisplay* beat_indicator_ = nullptr;
};

} // namespace korvane
