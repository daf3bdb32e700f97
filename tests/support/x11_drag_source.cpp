// korvane_drag_source FILE...: stands in for a file manager in the drag-and-drop tests. Its
// window "Drag Source" shows one label; dragging from it offers the given files as URLs, with
// copy and move allowed and move proposed, as file managers do. When a drag ends it prints the
// action the target chose ("copy", "move" or "ignore") on a line of its own, and after a move it
// deletes the files, so a target that answers "move" loses the user's files here as it would on
// a real desktop.

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

const char* action_name(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return "move";
    default:
        return "ignore";
    }
}

class DragLabel : public QLabel {
public:
    explicit DragLabel(QStringList paths)
        : QLabel(QStringLiteral("Drag %1 file(s) from here").arg(paths.size()))
        , paths_(std::move(paths))
    {
        setAlignment(Qt::AlignCenter);
        setAccessibleName(QStringLiteral("Files"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            press_ = event->position().toPoint();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!press_ || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - *press_).manhattanLength() <
                QApplication::startDragDistance())
            return;
        press_.reset();
        QList<QUrl> urls;
        for (const QString& path : paths_)
            urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        auto* data = new QMimeData;
        data->setUrls(urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        if (action == Qt::MoveAction || action == Qt::TargetMoveAction) {
            for (const QString& path : paths_)
                QFile::remove(path);
        }
        std::printf("%s\n", action_name(action));
        std::fflush(stdout);
    }

    void mouseReleaseEvent(QMouseEvent*) override { press_.reset(); }

private:
    QStringList paths_;
    std::optional<QPoint> press_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList paths = QApplication::arguments().mid(1);
    if (paths.isEmpty()) {
        std::fprintf(stderr, "usage: korvane_drag_source FILE...\n");
        return 2;
    }
    DragLabel label(std::move(paths));
    label.setWindowTitle(QStringLiteral("Drag Source"));
    label.resize(240, 120);
    label.show();
    return QApplication::exec();
}
