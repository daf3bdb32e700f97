/*
 * Runs a separate X display for tests: an Xvfb server, an openbox window manager and the client
 * programs a test starts. start() must come first, as it finds the display that clients are
 * pointed at, and it returns once openbox is seen to manage a window. The processes are kept in
 * processes_ in the order they started, server first, and the destructor ends them in reverse.
 * Start-up failures throw std::runtime_error with the reason. Waits through QTest::qWaitFor() keep
 * the event loop turning, so that QProcess notices output and exits.
 */
#include "support/x_desktop.h"

#include <xcb/xcb.h>

#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

#ifndef KORVANE_X11_TEST_CLIENT
#error "KORVANE_X11_TEST_CLIENT names the test client's executable"
#endif

namespace korvane::test {

namespace {

// Long enough for a sanitized debug build on a busy machine; every wait ends on its condition.
constexpr int WAIT_MS = 30000;

// Variables that could lead a client to the user's own display or session.
constexpr const char* FOREIGN_VARIABLES[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                             "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"};

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

QStringList XDesktop::missing_programs()
{
    QStringList missing;
    for (const char* program : {"Xvfb", "openbox"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            missing << QLatin1String(program);
    }
    return missing;
}

XDesktop::~XDesktop()
{
    resume_window_manager(); // a stopped process would not end at SIGTERM
    // Clients first, the server last, so that none of them sees its display vanish.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it)
        end(**it);
}

void XDesktop::end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(WAIT_MS)) {
        // SIGKILL, unlike SIGTERM, cannot be caught or ignored.
        process.kill();
        process.waitForFinished(WAIT_MS);
    }
}

bool XDesktop::ended(QProcess& process)
{
    // The event loop may already have seen it end, which waitForFinished() counts as a failure.
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, WAIT_MS);
}

// Keeps the started program in processes_, so that the destructor ends it. The list holds
// pointers, so the returned reference stays good as more processes are added.
QProcess& XDesktop::start_process(const QString& program, const QStringList& arguments,
                                  const QProcessEnvironment& environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    // Kept apart because start_test_client() reads the window id from standard output, where error
    // text must not mix in.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Runs in the child before the program does. The kernel then sends it SIGTERM when its parent
    // dies, which covers a crashed test whose destructors never run.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start(program, arguments);
    if (!process->waitForStarted(WAIT_MS))
        fail(QStringLiteral("%1 did not start: %2").arg(program, process->errorString()));
    processes_.push_back(std::move(process));
    return *processes_.back();
}

// Throws at the first step that fails. What has started by then is already in processes_, so the
// destructor still ends it.
void XDesktop::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : FOREIGN_VARIABLES)
        environment.remove(QLatin1String(variable));

    // With -displayfd the server takes the first free display and writes its number once it
    // accepts connections; -noreset keeps it from resetting when a probe disconnects.
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        fail(QStringLiteral("no pipe for Xvfb: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    const int write_end = pipe_ends[1];
    auto close_both = [&] {
        ::close(pipe_ends[0]);
        if (pipe_ends[1] >= 0)
            ::close(pipe_ends[1]);
    };
    auto server = std::make_unique<QProcess>();
    server->setProcessEnvironment(environment);
    server->setStandardInputFile(QProcess::nullDevice());
    // Merged, so that the failure message below can quote the server's errors along with its other
    // output.
    server->setProcessChannelMode(QProcess::MergedChannels);
    server->setChildProcessModifier([write_end] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::fcntl(write_end, F_SETFD, 0); // only the server inherits the write end
    });
    server->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QString::number(write_end),
                   QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(WIDTH).arg(HEIGHT), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // Once this returns, the child has its own copy of the write end. Ours is then closed, or a
    // server that died would keep the loop below waiting for the full time-out instead of showing
    // end of file.
    const bool started = server->waitForStarted(WAIT_MS);
    ::close(pipe_ends[1]);
    // Marks the end as closed, so that close_both() does not close the same number again.
    pipe_ends[1] = -1;
    processes_.push_back(std::move(server));
    if (!started) {
        close_both();
        fail(QStringLiteral("Xvfb did not start"));
    }
    QByteArray number;
    QDeadlineTimer deadline(WAIT_MS);
    // The number can arrive in pieces, so reading goes on to the newline: "9" and then "9\n" make
    // "99\n", and display_ becomes ":99".
    while (!number.endsWith('\n')) {
        pollfd descriptor{pipe_ends[0], POLLIN, 0};
        char chunk[16];
        // A time-out gives 0, as end of file does, and a read error gives -1, so one test covers
        // them. The deadline spans all rounds of the loop.
        const ssize_t read = ::poll(&descriptor, 1, int(deadline.remainingTime())) > 0
                                 ? ::read(pipe_ends[0], chunk, sizeof chunk)
                                 : 0;
        if (read <= 0) {
            close_both();
            fail(QStringLiteral("Xvfb gave no display number: %1")
                     .arg(QString::fromLocal8Bit(processes_.front()->readAll())));
        }
        number.append(chunk, read);
    }
    close_both();
    display_ = ':' + number.trimmed();

    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    QProcess& window_manager =
        start_process(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, environment);
    window_manager_ = &window_manager;
    if (!manages_windows(window_manager))
        fail(QStringLiteral("openbox did not manage %1: %2")
                 .arg(QString::fromLatin1(display_),
                      QString::fromLocal8Bit(window_manager.readAllStandardError())));
}

// Stops openbox without ending it, so what needs a window manager stays unanswered until
// resume_window_manager().
void XDesktop::pause_window_manager()
{
    // processId() is 0 for a process that is not running, and kill() with 0 would signal the
    // test's whole process group.
    if (window_manager_ != nullptr && window_manager_->state() == QProcess::Running)
        ::kill(pid_t(window_manager_->processId()), SIGSTOP);
}

// Has no effect on an openbox that is not stopped, so the destructor can call it in either case.
void XDesktop::resume_window_manager()
{
    if (window_manager_ != nullptr && window_manager_->state() == QProcess::Running)
        ::kill(pid_t(window_manager_->processId()), SIGCONT);
}

// True once openbox lists the probe window; false when openbox ends, the connection fails or the
// time runs out.
bool XDesktop::manages_windows(QProcess& window_manager) const
{
    // openbox announces itself before it handles map requests, and one made meanwhile can be
    // lost: a window of the desktop's own is mapped (again) until openbox lists it as managed.
    xcb_connection_t* c = xcb_connect(display_.constData(), nullptr);
    if (xcb_connection_has_error(c) != 0) {
        // xcb_connect() returns an object even on failure, and that has to be released too.
        xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char name[] = "_NET_CLIENT_LIST";
    // The length leaves out the closing NUL, which is not part of an atom's name.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    auto managed = [&] {
        xcb_get_property_reply_t* list = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1024), nullptr);
        bool found = false;
        if (list != nullptr) {
            const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
            // The length is in bytes and a window id takes 4, so 12 bytes are 3 windows.
            const int count = xcb_get_property_value_length(list) / 4;
            found = std::find(windows, windows + count, probe) != windows + count;
        }
        std::free(list);
        return found;
    };
    // The wait also ends when openbox exits, rather than running to the limit; the check after it
    // turns that case into false.
    const bool running = QTest::qWaitFor(
                             [&] {
                                 if (window_manager.state() == QProcess::NotRunning || managed())
                                     return true;
                                 // Mapping a window that is already mapped makes no new request,
                                 // so it is unmapped first.
                                 xcb_unmap_window(c, probe);
                                 xcb_map_window(c, probe);
                                 // Requests wait in a buffer; this sends them before the pause
                                 // until the next try.
                                 xcb_flush(c);
                                 return false;
                             },
                             WAIT_MS) &&
                         window_manager.state() != QProcess::NotRunning;
    std::free(atom);
    xcb_disconnect(c); // the probe goes with its connection
    return running;
}

// The environment is read afresh, so other variables a test sets after start() reach the client
// too.
QProcess& XDesktop::start_client(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : FOREIGN_VARIABLES)
        environment.remove(QLatin1String(variable));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    return start_process(program, arguments, environment);
}

QString XDesktop::test_client_program()
{
    return QStringLiteral(KORVANE_X11_TEST_CLIENT);
}

// Returns the window id that the client prints in decimal on its first line: "2097153\n" gives
// 2097153. A program passed in place of the default must print such a line as well.
quint32 XDesktop::start_test_client(const QStringList& arguments, QProcess** process,
                                    const QString& program)
{
    QProcess& client = start_client(program.isEmpty() ? test_client_program() : program, arguments);
    // Set before the wait, so that the caller has the process even if fail() throws.
    if (process != nullptr)
        *process = &client;
    // A client that ends stops the wait early. The line is checked once more afterwards, because a
    // client that printed it and then ended still counts as a success.
    if (!QTest::qWaitFor(
            [&] { return client.canReadLine() || client.state() == QProcess::NotRunning; },
            WAIT_MS) ||
        !client.canReadLine())
        fail(QStringLiteral("the test client did not map its window: %1")
                 .arg(QString::fromLocal8Bit(client.readAllStandardError())));
    return client.readLine().trimmed().toUInt();
}

} // namespace korvane::test
