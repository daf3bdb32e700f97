#pragma once

#include <QListView>
#include <QPoint>

#include <optional>

class QMimeData;

namespace korvane {

class LibraryViewHost;

// The loaded playlist's entries in the library window. Library rows dropped here are appended to
// the playlist; an entry dragged within the list moves to the row it is dropped on.
class PlaylistItemsView : public QListView {
    Q_OBJECT

public:
    // Without a host every drop is refused.
    explicit PlaylistItemsView(LibraryViewHost* host, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool _is_own_drag(const QDropEvent* event) const;
    bool _add_library_rows(const QMimeData& data);
    bool _move_entry(const QMimeData& data, const QPoint& position);
    void _start_drag(int row);

    LibraryViewHost* host_;
    std::optional<QPoint> drag_start_position_;
};

} // namespace korvane
