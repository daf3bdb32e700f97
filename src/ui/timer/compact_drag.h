#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <optional>

class QMouseEvent;
class QWidget;

// Moving the frameless compact timer by any empty part of it. Where the platform can, the
// window manager moves it (QWindow::startSystemMove: the pointer stays with the window even when
// it is fast, and the window manager's edge snapping applies); otherwise the window follows the
// pointer at the offset of the press.
//
// The end of a window-manager move is not reported: the release goes to the window manager, and
// the release Qt reports comes when the move begins. So each time the window has not moved for
// MOVE_SETTLE_MS its place is taken as the one it was left at; moves are followed until the
// next press, so a pause in the middle of a drag loses nothing. (Some window managers, openbox
// among them, report the new place only once the move has ended.)
namespace korvane {

class CompactDrag : public QObject {
    Q_OBJECT

public:
    static constexpr int MOVE_SETTLE_MS = 400;

    explicit CompactDrag(QWidget& window);

    // Each says whether the event was the drag's.
    bool press(QMouseEvent* event);
    bool move(QMouseEvent* event);
    bool release(QMouseEvent* event);
    // From the window's move event.
    void window_moved();

signals:
    // The window was left where it now is.
    void ended();

private:
    void _end();

    QWidget& window_;
    std::optional<QPoint> offset_;
    bool system_move_ = false;
    QTimer settle_;
};

} // namespace korvane
