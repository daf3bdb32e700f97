#pragma once

#include "practice/tick_source.h"

#include <QLabel>

#include <chrono>
#include <memory>

// A one-line label for a name too long for it: the visible part slides to the end, pauses,
// slides back and pauses again, while the label is shown.
namespace korvane {

class ScrollingLabel : public QLabel {
    Q_OBJECT

public:
    static constexpr int MAX_VISIBLE_CHARS = 52;
    static constexpr std::chrono::milliseconds STEP{150};
    static constexpr std::chrono::milliseconds END_PAUSE{800};

    explicit ScrollingLabel(std::unique_ptr<TickSource> ticks, QWidget* parent = nullptr);
    ~ScrollingLabel() override;

    // Shows the start of `text` and scrolls from there.
    void set_full_text(const QString& text);
    const QString& full_text() const { return full_text_; }
    int scroll_position() const { return position_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool _fits() const { return full_text_.size() <= MAX_VISIBLE_CHARS; }
    void _arm(std::chrono::milliseconds delay);
    void _scroll();

    std::unique_ptr<TickSource> ticks_;
    QString full_text_;
    int position_ = 0;
    int direction_ = 1;
};

} // namespace korvane
