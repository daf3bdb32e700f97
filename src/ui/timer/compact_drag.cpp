#include "ui/timer/compact_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace korvane {

CompactDrag::CompactDrag(QWidget& window)
    : QObject(&window)
    , window_(window)
{
    settle_.setSingleShot(true);
    settle_.setInterval(MOVE_SETTLE_MS);
    connect(&settle_, &QTimer::timeout, this, &CompactDrag::ended);
}

bool CompactDrag::press(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    settle_.stop();
    system_move_ = false;
    QWindow* handle = window_.windowHandle();
    if (handle && handle->startSystemMove()) {
        system_move_ = true;
        offset_.reset();
    } else {
        offset_ = event->globalPosition().toPoint() - window_.pos();
    }
    event->accept();
    return true;
}

bool CompactDrag::move(QMouseEvent* event)
{
    if (!offset_ || !(event->buttons() & Qt::LeftButton))
        return false;
    window_.move(event->globalPosition().toPoint() - *offset_);
    event->accept();
    return true;
}

bool CompactDrag::release(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || (!offset_ && !system_move_))
        return false;
    // Qt reports a release as soon as the window manager takes the pointer over: the move has
    // only begun.
    if (!system_move_)
        _end();
    event->accept();
    return true;
}

void CompactDrag::window_moved()
{
    if (system_move_)
        settle_.start();
}

void CompactDrag::_end()
{
    offset_.reset();
    emit ended();
}

} // namespace korvane
