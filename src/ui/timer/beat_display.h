#pragma once

#include "audio/beat_queue.h"
#include "practice/tick_source.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

// The timer window's flashing disc and the beat counter behind it.
namespace korvane {

class BeatDisplay : public QWidget {
    Q_OBJECT

public:
    // How long one tick lights the disc; the next tick restarts it.
    static constexpr std::chrono::milliseconds FLASH_DURATION{100};
    // Distance of the disc from every edge of the widget.
    static constexpr int DISC_INSET = 10;

    static constexpr QColor IDLE_FILL{220, 220, 220};
    static constexpr QColor IDLE_OUTLINE{180, 180, 180};
    static constexpr QColor ACCENT_FILL{255, 100, 100};
    static constexpr QColor ACCENT_OUTLINE{200, 50, 50};
    static constexpr QColor BEAT_FILL{60, 200, 80};
    static constexpr QColor BEAT_OUTLINE{30, 150, 50};

    // Ends each flash through a precise single-shot QTimer.
    explicit BeatDisplay(QWidget* parent = nullptr);
    BeatDisplay(std::unique_ptr<TickSource> flash_end, QWidget* parent = nullptr);

    // Lights the disc for one tick: the accent on the downbeat, a smaller mark on a subdivision
    // tick. An on-beat tick also moves the counter to its beat.
    void show_tick(const BeatEvent& tick);
    // Back to the idle disc at once; the counter keeps its beat.
    void reset();

    // Zero-based beat of the last on-beat tick.
    int current_beat() const { return current_beat_; }
    int beats_per_measure() const { return beats_per_measure_; }
    // Counts from the first beat again, as a new run of the metronome does.
    void restart_count();
    // Carries the count over from another display, as when the window changes form.
    void set_count(int beat, int beats_per_measure);
    // Values below 1 count as 1. A beat the new measure does not have becomes the first.
    void set_beats_per_measure(int beats);
    // The beat number (from 1), a slash and the beats per measure, e.g. "3/4".
    QString counter_text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void counter_changed(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Flash { None, Accent, Beat, Subdivision };

    void set_flash(Flash flash);
    void count_changed();

    std::unique_ptr<TickSource> flash_end_;
    Flash flash_ = Flash::None;
    int current_beat_ = 0;
    int beats_per_measure_ = 4;
};

} // namespace korvane
