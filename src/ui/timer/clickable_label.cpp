#include "ui/timer/clickable_label.h"

#include <QMouseEvent>

namespace korvane {

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit clicked();
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void ClickableLabel::enterEvent(QEnterEvent* event)
{
    setCursor(Qt::PointingHandCursor);
    set_underlined(true);
    QLabel::enterEvent(event);
}

void ClickableLabel::leaveEvent(QEvent* event)
{
    unsetCursor();
    set_underlined(false);
    QLabel::leaveEvent(event);
}

void ClickableLabel::set_underlined(bool underlined)
{
    QFont shown = font();
    shown.setUnderline(underlined);
    setFont(shown);
}

} // namespace korvane
