#pragma once

#include <QListView>

namespace korvane {

class LibraryViewHost;

// The active collection's members in the library window. Files dropped from the library table
// join the collection; it starts no drags and does not reorder.
class CollectionItemsView : public QListView {
    Q_OBJECT

public:
    // Without a host every drop is refused.
    explicit CollectionItemsView(LibraryViewHost* host, QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    LibraryViewHost* host_;
};

} // namespace korvane
