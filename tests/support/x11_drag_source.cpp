// korvane_drag_source FILE_OR_URL...: stands in for a file manager (or a browser) in the
// drag-and-drop tests. Its window "Drag Source" shows one label; dragging from it offers the
// given files and web addresses as URLs, with copy and move allowed and move proposed, as file
// managers do.
//
// While the drag runs, each change of the target's answer is printed as "accepts ACTION", so that
// a test can wait for the target before it drops. After a drop, as a file manager it waits for
// the target's XdndFinished message, which the target sends once it has handled the drop, and
// prints the action named there ("copy", "move", or "ignore" for a refused drop or a drag that
// ended elsewhere) on a line of its own; after a move it first deletes the files, so a target
// that answers "move" loses the user's files here as it would on a real desktop.

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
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

void print_line(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    xcb_atom_t value = XCB_ATOM_NONE;
    if (reply)
        value = reply->atom;
    std::free(reply);
    return value;
}

// The outcome a drop target reports in its XdndFinished message, as Qt's own drag does not wait
// for it.
class FinishedWatch : public QAbstractNativeEventFilter {
public:
    explicit FinishedWatch(xcb_connection_t* connection)
        : finished_(atom(connection, "XdndFinished"))
        , copy_(atom(connection, "XdndActionCopy"))
        , move_(atom(connection, "XdndActionMove"))
    {
    }

    std::optional<Qt::DropAction> outcome;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type != finished_)
            return false;
        const bool accepted = client->data.data32[1] & 1;
        const xcb_atom_t action = client->data.data32[2];
        outcome = !accepted         ? Qt::IgnoreAction
                  : action == move_ ? Qt::MoveAction
                  : action == copy_ ? Qt::CopyAction
                                    : Qt::IgnoreAction;
        if (on_outcome)
            on_outcome();
        return false;
    }

    std::function<void()> on_outcome;

private:
    xcb_atom_t finished_;
    xcb_atom_t copy_;
    xcb_atom_t move_;
};

class DragLabel : public QLabel {
public:
    DragLabel(QStringList paths, FinishedWatch& watch)
        : QLabel(QStringLiteral("Drag %1 file(s) from here").arg(paths.size()))
        , paths_(std::move(paths))
        , watch_(watch)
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
        // Web addresses travel as they are, as a browser's link does; the rest are files.
        for (const QString& item : paths_) {
            urls.append(item.startsWith(QLatin1String("http"))
                            ? QUrl(item)
                            : QUrl::fromLocalFile(QFileInfo(item).absoluteFilePath()));
        }
        auto* data = new QMimeData;
        data->setUrls(urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            print_line(QByteArray("accepts ") + action_name(action));
        });
        watch_.outcome.reset();
        watch_.on_outcome = nullptr;
        // The action of the target's last answer; the drop itself is still to be handled there.
        if (drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction) == Qt::IgnoreAction) {
            print_line("ignore");
        } else if (watch_.outcome) {
            conclude(*watch_.outcome);
        } else {
            watch_.on_outcome = [this] {
                watch_.on_outcome = nullptr;
                conclude(*watch_.outcome);
            };
        }
    }

    void mouseReleaseEvent(QMouseEvent*) override { press_.reset(); }

private:
    void conclude(Qt::DropAction action)
    {
        if (action == Qt::MoveAction) {
            for (const QString& path : paths_)
                QFile::remove(path);
        }
        print_line(action_name(action));
    }

    QStringList paths_;
    FinishedWatch& watch_;
    std::optional<QPoint> press_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList paths = QApplication::arguments().mid(1);
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (paths.isEmpty() || !x11) {
        std::fprintf(stderr, "usage: korvane_drag_source FILE... (on an X display)\n");
        return 2;
    }
    FinishedWatch watch(x11->connection());
    app.installNativeEventFilter(&watch);
    DragLabel label(std::move(paths), watch);
    label.setWindowTitle(QStringLiteral("Drag Source"));
    label.resize(240, 120);
    label.show();
    return QApplication::exec();
}
