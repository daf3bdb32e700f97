#include "ui/timer/beat_display.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace korvane {

BeatDisplay::BeatDisplay(QWidget* parent)
    : BeatDisplay(std::make_unique<QTimerTickSource>(), parent)
{
}

BeatDisplay::BeatDisplay(std::unique_ptr<TickSource> flash_end, QWidget* parent)
    : QWidget(parent)
    , flash_end_(std::move(flash_end))
{
    setAccessibleName(tr("Beat indicator"));
    count_changed();
}

void BeatDisplay::show_tick(const BeatEvent& tick)
{
    if (!tick.is_subdivision && tick.beat_index != current_beat_) {
        current_beat_ = tick.beat_index;
        count_changed();
    }
    set_flash(tick.is_downbeat      ? Flash::Accent
              : tick.is_subdivision ? Flash::Subdivision
                                    : Flash::Beat);
    flash_end_->arm(FLASH_DURATION, [this] { set_flash(Flash::None); });
}

void BeatDisplay::reset()
{
    flash_end_->disarm();
    set_flash(Flash::None);
}

void BeatDisplay::restart_count()
{
    set_count(0, beats_per_measure_);
}

void BeatDisplay::set_count(int beat, int beats_per_measure)
{
    beats_per_measure_ = std::max(1, beats_per_measure);
    current_beat_ = beat < beats_per_measure_ ? std::max(0, beat) : 0;
    count_changed();
}

void BeatDisplay::set_beats_per_measure(int beats)
{
    set_count(current_beat_, beats);
}

QString BeatDisplay::counter_text() const
{
    return QStringLiteral("%1/%2").arg(current_beat_ + 1).arg(beats_per_measure_);
}

QSize BeatDisplay::sizeHint() const
{
    return {100, 100};
}

QSize BeatDisplay::minimumSizeHint() const
{
    return {28, 28};
}

void BeatDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(DISC_INSET, DISC_INSET, -DISC_INSET, -DISC_INSET);
    const auto draw = [&painter](const QRectF& area, QColor fill, QColor outline, int width) {
        painter.setBrush(fill);
        painter.setPen(QPen(outline, width));
        painter.drawEllipse(area);
    };
    switch (flash_) {
    case Flash::Accent:
        draw(disc, ACCENT_FILL, ACCENT_OUTLINE, 3);
        break;
    case Flash::Beat:
        draw(disc, BEAT_FILL, BEAT_OUTLINE, 3);
        break;
    case Flash::Subdivision:
        // Half the disc's size, on the idle disc: the beat stays the stronger mark.
        draw(disc, IDLE_FILL, IDLE_OUTLINE, 2);
        draw(QRectF(disc.center() - QPointF(disc.width(), disc.height()) / 4, disc.size() / 2),
             BEAT_FILL, BEAT_OUTLINE, 2);
        break;
    case Flash::None:
        draw(disc, IDLE_FILL, IDLE_OUTLINE, 2);
        break;
    }
}

void BeatDisplay::set_flash(Flash flash)
{
    if (flash_ == flash)
        return;
    flash_ = flash;
    update();
}

void BeatDisplay::count_changed()
{
    setAccessibleDescription(tr("Beat %1 of %2").arg(current_beat_ + 1).arg(beats_per_measure_));
    emit counter_changed(counter_text());
}

} // namespace korvane
