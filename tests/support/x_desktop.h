#pragma once

#include "core/database/window_records.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// A private X desktop for tests and benchmarks that drive real X11 clients: Xvfb on a display
// number that the server picks itself (so parallel runs never collide), openbox managing it, and
// the clients started on it. Everything started here is ended by its pid when the desktop goes,
// and dies with this process if it is killed.
namespace korvane::test {

// A window's frame from its recorded edges (right and bottom exclusive).
inline QRect from_edges(const EdgeRect& edges)
{
    return QRect(QPoint(edges[0], edges[1]), QPoint(edges[2] - 1, edges[3] - 1));
}

// How far apart two frames are: the largest distance between matching edges.
inline int drift(const QRect& a, const QRect& b)
{
    return std::max({std::abs(a.left() - b.left()), std::abs(a.top() - b.top()),
                     std::abs(a.right() - b.right()), std::abs(a.bottom() - b.bottom())});
}

class XDesktop {
public:
    static constexpr int WIDTH = 1600;
    static constexpr int HEIGHT = 1000;

    // The programs the desktop needs that are not installed ("Xvfb", "openbox"); empty when it
    // can be started.
    static QStringList missing_programs();

    XDesktop() = default;
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Starts the server and the window manager and waits until openbox manages the screen.
    // Throws std::runtime_error when either does not come up.
    void start();

    // ":N"
    QByteArray display() const { return display_; }

    // Stops the window manager and lets it go on again: what is asked of it meanwhile waits
    // until then, as with a window manager that is busy, or one that never does it.
    void pause_window_manager();
    void resume_window_manager();

    // Starts a program on the desktop; it ends with the desktop at the latest.
    QProcess& start_client(const QString& program, const QStringList& arguments);

    // The test client's executable (support/x11_test_client.cpp).
    static QString test_client_program();

    // The test client with the options given, once it has mapped its window; returns that
    // window's id. `program` is a copy of the client under another name, when the process name
    // matters. Throws std::runtime_error when it does not come up.
    quint32 start_test_client(const QStringList& arguments, QProcess** process = nullptr,
                              const QString& program = {});

    // Ends one program by its pid (SIGTERM, SIGKILL if it lingers) and waits for it.
    static void end(QProcess& process);
    // Waits for a program to end on its own; false when it still runs after the wait.
    static bool ended(QProcess& process);

private:
    QProcess& start_process(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& environment);
    bool manages_windows(QProcess& window_manager) const;

    QByteArray display_;
    QProcess* window_manager_ = nullptr;
    std::vector<std::unique_ptr<QProcess>> processes_; // the server first
};

} // namespace korvane::test
