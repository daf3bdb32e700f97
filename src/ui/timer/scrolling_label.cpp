#include "ui/timer/scrolling_label.h"

#include <algorithm>

namespace korvane {

ScrollingLabel::ScrollingLabel(std::unique_ptr<TickSource> ticks, QWidget* parent)
    : QLabel(parent)
    , ticks_(ticks ? std::move(ticks) : std::make_unique<QTimerTickSource>())
{
}

ScrollingLabel::~ScrollingLabel() = default;

void ScrollingLabel::set_full_text(const QString& text)
{
    full_text_ = text;
    position_ = 0;
    direction_ = 1;
    setText(full_text_.left(MAX_VISIBLE_CHARS));
    ticks_->disarm();
    if (isVisible())
        _arm(STEP);
}

void ScrollingLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    _arm(STEP);
}

void ScrollingLabel::hideEvent(QHideEvent* event)
{
    ticks_->disarm();
    QLabel::hideEvent(event);
}

void ScrollingLabel::_arm(std::chrono::milliseconds delay)
{
    if (!_fits())
        ticks_->arm(delay, [this] { _scroll(); });
}

void ScrollingLabel::_scroll()
{
    const int last = int(full_text_.size()) - MAX_VISIBLE_CHARS;
    position_ = std::clamp(position_ + direction_, 0, last);
    std::chrono::milliseconds next = STEP;
    if (position_ == last || position_ == 0) {
        direction_ = position_ == last ? -1 : 1;
        next = END_PAUSE;
    }
    setText(full_text_.mid(position_, MAX_VISIBLE_CHARS));
    _arm(next);
}

} // namespace korvane
