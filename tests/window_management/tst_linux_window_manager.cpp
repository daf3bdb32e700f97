// The window manager of Linux and the like on a real X desktop (Xvfb and openbox): layouts
// captured and put back, applications closed politely and left alone when they offer no polite
// close, and the factory's choice of manager.

#include "core/errors.h"
#include "core/utils/open_item.h"
#include "core/utils/system_adapter.h"
#include "support/log_capture.h"
#include "support/remembered_identities.h"
#include "support/simulated_system.h"
#include "support/test_environment.h"
#include "support/x_desktop.h"
#include "window_management/platform_window_manager.h"
#include "window_management/window_helpers.h"
#include "window_management/window_manager_factory.h"

#include <xcb/xcb.h>

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvane;

namespace {

// Upper bound for the polls below. A poll ends as soon as its condition holds, so the full 30
// seconds are spent only when a condition never comes true.
constexpr int WAIT_MS = 30000;

using test::drift;
using test::from_edges;
using test::RememberedIdentities;

// A one-page PDF document with the text given as its title.
QByteArray pdf_document(const QByteArray& title)
{
    // The order counts: the entry at index i is written as object i + 1, and the references "2 0
    // R", "3 0 R" and "4 0 R" rely on it. The title goes between parentheses unescaped, so it must
    // hold no backslash or unbalanced parenthesis.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>",
        "<< /Title (" + title + ") >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the byte at which "N 0 obj" begins. The
        // header line is 9 bytes long, which makes the first offset 9, later written as
        // 0000000009.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, as entry 0 is the head of the free
    // list: "0 5" for four objects. Each entry must be exactly 20 bytes, hence the ten padded
    // digits and the space before the newline.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

// One desktop and one manager serve all the test functions. Tests therefore run their clients
// under process names of their own and end them before they finish, so that one test's windows
// don't show up in the next.
class TestLinuxWindowManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void the_factory_makes_the_x11_manager_where_a_display_answers();
    void windows_out_of_reach_keep_the_fallbacks_data();
    void windows_out_of_reach_keep_the_fallbacks();
    void capture_then_restore_after_being_moved_away();
    void cleanup_closes_politely_and_leaves_refusing_programs_alone();
    void minimize_all_windows_minimises_the_other_programs();
    void a_viewer_opened_through_its_desktop_entry_is_captured_and_closed_data();
    void a_viewer_opened_through_its_desktop_entry_is_captured_and_closed();
    void programs_of_another_display_are_not_counted();

private:
    // A copy of the test client under its own name, for a process name of its own.
    QString client_named(const QString& name);
    // The wmctrl tool on the desktop, run to its end.
    void wmctrl(const QStringList& arguments);
    WindowRecord live_record(WindowManager& manager, const QString& app, const QString& title);

    std::unique_ptr<test::XDesktop> desktop_;
    // Holds the renamed program copies. They last as long as the test object and go with the
    // directory.
    QTemporaryDir programs_;
    std::unique_ptr<test::SimulatedSystem> system_;
    SteadyClock clock_;
    EventLoopWaiter waiter_;
    std::unique_ptr<WindowManager> manager_;
};

void TestLinuxWindowManager::initTestCase()
{
    // A skip here skips every test function of the class, so a machine without the X tools reports
    // a skip instead of failures.
    const QStringList missing = test::XDesktop::missing_programs();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs %1").arg(missing.join(QStringLiteral(", ")))));
    desktop_ = std::make_unique<test::XDesktop>();
    desktop_->start();
    system_ = std::make_unique<test::SimulatedSystem>(Platform::Other);
    // Set in the simulated system's environment, not in that of this process. The manager is made
    // from that system, so the display has to be named before the factory is called.
    system_->set_environment("DISPLAY", QString::fromLatin1(desktop_->display()));
    manager_ = make_window_manager({*system_, clock_, waiter_});
}

void TestLinuxWindowManager::cleanupTestCase()
{
    // Reverse of the order of creation: the manager goes before the system it was made from, and
    // the desktop last. After a skipped start the pointers are still null and the resets do
    // nothing.
    manager_.reset();
    system_.reset();
    desktop_.reset();
}

// The kernel names a process after its executable file, so a copy under another file name gives a
// client that the manager can tell apart. The copy is made at the first call for a name and reused
// afterwards, which lets two clients share one process name.
QString TestLinuxWindowManager::client_named(const QString& name)
{
    const QString path = programs_.filePath(name);
    if (!QFile::exists(path)) {
        QFile::copy(test::XDesktop::test_client_program(), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

// When the tool has ended, the request has been sent but the window manager may not have acted on
// it yet, so callers poll for the effect. A failed check in here returns from this helper, not
// from the calling test.
void TestLinuxWindowManager::wmctrl(const QStringList& arguments)
{
    QProcess& tool = desktop_->start_client("wmctrl", arguments);
    QVERIFY(test::XDesktop::ended(tool));
    QCOMPARE(tool.exitCode(), 0);
}

// Takes a new snapshot at every call, so it can be polled. With no window of that title it gives
// an empty record, whose optional fields hold nothing; test show_cmd before dereferencing a
// rectangle inside a poll.
WindowRecord TestLinuxWindowManager::live_record(WindowManager& manager, const QString& app,
                                                 const QString& title)
{
    for (const WindowRecord& record : manager.capture_snapshot({app})) {
        if (record.title == title)
            return record;
    }
    return {};
}

void TestLinuxWindowManager::the_factory_makes_the_x11_manager_where_a_display_answers()
{
    // The fallback manager is another type, so the cast shows that the factory reached the
    // display.
    QVERIFY(dynamic_cast<PlatformWindowManager*>(manager_.get()));
    QVERIFY(manager_->check_accessibility_permissions());
}

void TestLinuxWindowManager::windows_out_of_reach_keep_the_fallbacks_data()
{
    // Each row sets a single variable in a fresh simulated session and names a text that the
    // logged message must contain.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("told");

    QTest::newRow("pure Wayland") << "WAYLAND_DISPLAY"
                                  << "wayland-0"
                                  << "Wayland";
    QTest::newRow("no X server") << "DISPLAY"
                                 << ":9999"
                                 << "Cannot reach the X display :9999";
}

void TestLinuxWindowManager::windows_out_of_reach_keep_the_fallbacks()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, told);
    test::SimulatedSystem session(Platform::Other);
    session.set_environment(variable, value);
    // In place before the manager is made, so that a message logged during its making is counted
    // too.
    test::LogCapture log;
    const auto manager = make_window_manager({session, clock_, waiter_});
    QVERIFY_THROWS_EXCEPTION(NotImplementedError,
                             manager->cleanup_previous_item({"vlc"}, CLEANUP_TIMEOUT));
    // One message in all for making the manager and for the refused cleanup together, so the user
    // isn't told twice.
    QCOMPARE(log.messages("print").size(), 1);
    QVERIFY(log.messages("print").front().contains(told));
    // Here the missing ability shows as false, not as an exception as with the cleanup above.
    QVERIFY(!minimize_all_windows(*manager));
}

void TestLinuxWindowManager::capture_then_restore_after_being_moved_away()
{
    WindowManager& manager = *manager_;
    const QString app = QStringLiteral("layout-player");
    QProcess* first = nullptr;
    QProcess* second = nullptr;
    const quint32 score = desktop_->start_test_client(
        {"--title", "Score", "--geometry", "100,120,400,300"}, &first, client_named(app));
    const quint32 recording = desktop_->start_test_client(
        {"--title", "Recording", "--geometry", "600,200,360,240"}, &second, client_named(app));
    // Both clients run under the same process name, so the manager must list two windows for the
    // one application before anything is captured.
    QVERIFY(QTest::qWaitFor([&] { return manager.get_app_windows(app).size() == 2; }, WAIT_MS));
    // Seen normal first, so that the maximised one's normal rectangle is known.
    const QRect recording_normal = from_edges(*live_record(manager, app, "Recording").normal_rect);
    wmctrl({"-i", "-r", QString::number(recording), "-b", "add,maximized_vert,maximized_horz"});
    QVERIFY(QTest::qWaitFor(
        [&] { return live_record(manager, app, "Recording").show_cmd == "maximized"; }, WAIT_MS));

    // The state to come back to: Score in its normal state, Recording maximised.
    const std::vector<WindowRecord> layout = manager.capture_snapshot({app});
    QCOMPARE(layout.size(), 2u);
    const WindowRecord saved_score = live_record(manager, app, "Score");
    // While maximised the window's own geometry is the enlarged one, so the normal rectangle in
    // the record has to be the one seen before.
    QCOMPARE(from_edges(*live_record(manager, app, "Recording").normal_rect), recording_normal);

    // The user moves both away and takes the second out of its maximised state.
    wmctrl({"-i", "-r", QString::number(score), "-e", "0,900,600,300,200"});
    wmctrl({"-i", "-r", QString::number(recording), "-b", "remove,maximized_vert,maximized_horz"});
    // The fields after -e are gravity, x, y, width and height: Recording is sent to 50,500 at 300
    // by 200. The maximised state is removed first, as a window manager may ignore a move of a
    // maximised window.
    wmctrl({"-i", "-r", QString::number(recording), "-e", "0,50,500,300,200"});
    QVERIFY(QTest::qWaitFor(
        [&] {
            const WindowRecord moved = live_record(manager, app, "Score");
            // The state is tested first because a record that was not found has no rectangle to
            // dereference. The drift must exceed the tolerance, or the restore would take Score as
            // still in place and skip it.
            return moved.show_cmd &&
                   drift(from_edges(*moved.normal_rect), from_edges(*saved_score.normal_rect)) >
                       RESTORE_TOLERANCE;
        },
        WAIT_MS));

    int restored_calls = 0;
    // The callback runs once for each window put back, so its count has to match the restored
    // total of 2.
    const MovedWindowsRestoreResult result =
        manager.restore_moved_windows(layout, RESTORE_TOLERANCE, true, [&] { ++restored_calls; });

    QCOMPARE(result.restored, 2);
    QCOMPARE(result.failed, 0);
    QCOMPARE(restored_calls, 2);
    // Asked only: the window manager carries the placements out as the event loop runs.
    QVERIFY(QTest::qWaitFor([&] { return manager.placements_under_way() == 0; }, WAIT_MS));
    const LayoutCheck check = manager.check_snapshot(layout, RESTORE_TOLERANCE);
    QCOMPARE(check.in_place, 2);
    QVERIFY(check.off_place.isEmpty());
    QVERIFY(check.missing_apps.isEmpty());
    // Score is compared by where it stands now. Recording is compared by its state and its normal
    // rectangle, which shows that the place it would return to was restored as well.
    const WindowRecord back = live_record(manager, app, "Score");
    QVERIFY(drift(from_edges(*back.current_rect), from_edges(*saved_score.current_rect)) <=
            RESTORE_TOLERANCE);
    const WindowRecord maximised = live_record(manager, app, "Recording");
    QCOMPARE(maximised.show_cmd, QStringLiteral("maximized"));
    QVERIFY(drift(from_edges(*maximised.normal_rect), recording_normal) <= RESTORE_TOLERANCE);

    // Nothing drifted since: a second pass leaves both alone.
    const MovedWindowsRestoreResult again =
        manager.restore_moved_windows(layout, RESTORE_TOLERANCE, true, {});
    QCOMPARE(again.skipped, 2);
    QCOMPARE(again.restored, 0);
    test::XDesktop::end(*first);
    test::XDesktop::end(*second);
}

void TestLinuxWindowManager::cleanup_closes_politely_and_leaves_refusing_programs_alone()
{
    QProcess* closer = nullptr;
    QProcess* refuser = nullptr;
    const quint32 closing =
        desktop_->start_test_client({"--title", "Closer"}, &closer, client_named("closer"));
    desktop_->start_test_client({"--title", "Refuser", "--close-mode", "refuses"}, &refuser,
                                client_named("refuser"));
    // Both must be seen running before the cleanup, or a client still starting up would not be
    // there to be asked.
    QVERIFY(QTest::qWaitFor(
        [&] { return manager_->is_app_running("closer") && manager_->is_app_running("refuser"); },
        WAIT_MS));
    Q_UNUSED(closing);

    // Both names come back as requested and are then sorted by outcome: "closer" under closed,
    // "refuser" under still_running.
    const CleanupResult result =
        manager_->cleanup_previous_item({"closer", "refuser"}, CLEANUP_TIMEOUT);

    QCOMPARE(result.requested, QStringList({"closer", "refuser"}));
    QCOMPARE(result.closed, QStringList({"closer"}));
    QCOMPARE(result.still_running, QStringList({"refuser"}));
    QVERIFY(test::XDesktop::ended(*closer));
    QCOMPARE(closer->exitStatus(), QProcess::NormalExit); // it closed itself, nothing killed it
    // The refusing client outlives the timeout, which shows that the cleanup doesn't fall back on
    // killing.
    QCOMPARE(refuser->state(), QProcess::Running);
    test::XDesktop::end(*refuser);
}

void TestLinuxWindowManager::minimize_all_windows_minimises_the_other_programs()
{
    QProcess* one = nullptr;
    desktop_->start_test_client({"--title", "Minimise me"}, &one, client_named("minimised"));
    QVERIFY(QTest::qWaitFor([&] { return manager_->get_app_windows("minimised").size() == 1; },
                            WAIT_MS));

    QVERIFY(minimize_all_windows(*manager_));

    // A true result means the request was made; the state follows later, so it is polled. A
    // minimised window must stay in the list, hence the size of 1 is checked along with the state.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto windows = manager_->get_app_windows("minimised");
            return windows.size() == 1 && windows.front().show_cmd == "minimized";
        },
        WAIT_MS));
    test::XDesktop::end(*one);
}

void TestLinuxWindowManager::a_viewer_opened_through_its_desktop_entry_is_captured_and_closed_data()
{
    // The program is what must be installed and what the entry runs, while the process is the name
    // the manager should report. They differ for MuPDF: "mupdf" is started and "mupdf-x11" is
    // found. The entry's %f passes a file path and %U passes URLs, so both forms are covered.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("process"); // the name its process runs under
    // MuPDF's program is a script that execs "mupdf-x11", which sets no _NET_WM_PID.
    QTest::newRow("mupdf") << "mupdf"
                           << "mupdf %f"
                           << "score.pdf"
                           << "mupdf-x11";
    // For a compressed file the script stays and runs the viewer as its child.
    QTest::newRow("mupdf, compressed file") << "mupdf"
                                            << "mupdf %f"
                                            << "score.pdf.gz"
                                            << "mupdf-x11";
    QTest::newRow("zathura") << "zathura"
                             << "zathura %U"
                             << "score.pdf"
                             << "zathura";
}

void TestLinuxWindowManager::a_viewer_opened_through_its_desktop_entry_is_captured_and_closed()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QFETCH(QString, file_name);
    QFETCH(QString, process);
    // Skips this row alone; rows for installed viewers still run.
    if (QStandardPaths::findExecutable(program).isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs %1").arg(program)));

    QTemporaryDir files;
    const QString document = files.filePath(file_name);
    {
        // The inner scope closes the file, which flushes it to disk before gzip or the viewer
        // reads it.
        QFile file(files.filePath("score.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf_document("Etude"));
    }
    if (file_name.endsWith(".gz")) {
        QProcess gzip;
        // With -k gzip keeps score.pdf and writes score.pdf.gz beside it, which is the path
        // already held in document.
        gzip.start("gzip", {"-k", files.filePath("score.pdf")});
        QVERIFY(gzip.waitForFinished() && gzip.exitCode() == 0);
    }
    const QString app = QStringLiteral("korvane-test-%1.desktop").arg(program);
    // The applications directory under XDG_DATA_HOME is where desktop entries of the user are
    // looked up by file name, so the entry can be opened by its name alone.
    const QString entries = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    QVERIFY(QDir().mkpath(entries));
    {
        QFile entry(entries + "/" + app);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Test %1\nExec=%2\n")
                        .arg(program, exec)
                        .toUtf8());
    }

    // Opened as the program opens an entry's files: the platform's own adapter, on this
    // desktop's display.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", desktop_->display());
    const std::unique_ptr<SystemAdapter> platform = make_platform_system_adapter();
    set_system_adapter(platform.get());
    // Runs on every way out, including a failed check that returns early. It is declared after the
    // platform adapter and so runs before that adapter is destroyed, which keeps the global
    // adapter from pointing at a deleted object.
    const auto restore = qScopeGuard([&] {
        set_system_adapter(system_.get());
        qputenv("DISPLAY", display);
    });
    const OpenResult opened = open_in_default_app(document, app);
    QVERIFY2(opened.success, qPrintable(opened.error.value_or(QString())));
    QVERIFY(opened.pid);
    // Ties the entry's name to the process that was started. For score.pdf.gz that process is the
    // script, while the window belongs to its child "mupdf-x11", so the manager has to get from
    // the one to the other.
    LaunchedApps launched;
    launched.add(app, opened.pid);

    QVERIFY(
        QTest::qWaitFor([&] { return manager_->capture_launched(launched).size() == 1; }, WAIT_MS));
    QCOMPARE(manager_->capture_launched(launched).front().process_name, process);
    // The application's names alone find it too, through its window's class.
    QCOMPARE(manager_->capture_snapshot({app}).size(), 1u);
    RememberedIdentities identities;
    QCOMPARE(manager_->resolve_launched_identity(app, identities, nullptr, launched), process);
    QCOMPARE(identities.kept.at(app).source, "launch");

    const CleanupResult result = manager_->cleanup_launched(launched, CLEANUP_TIMEOUT);

    // The outcome is listed under the entry's name as it was added to launched, not under the
    // process name.
    QCOMPARE(result.closed, QStringList{app});
    QVERIFY(result.still_running.isEmpty());
    QVERIFY(manager_->capture_launched(launched).empty());
    // The started process has to go too, not just the window: with the compressed file that is the
    // script waiting for its viewer. Its /proc directory stays until the ended process has been
    // reaped, hence the poll.
    QVERIFY(QTest::qWaitFor(
        [&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(*opened.pid)); }, WAIT_MS));
}

void TestLinuxWindowManager::programs_of_another_display_are_not_counted()
{
    // The same program twice without a window: once for another display, once for this one.
    const QString program = client_named("display-bound");
    // Only the path is wanted here. The copied test client is removed first because QFile::copy
    // doesn't overwrite, and sleep, which opens no window, takes its place.
    QFile::remove(program);
    QVERIFY(QFile::copy(QStandardPaths::findExecutable("sleep"), program));
    // The DISPLAY in its environment is all that ties such a process to a display, as sleep never
    // connects to an X server.
    const auto start = [&](const QString& display) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        process->setProcessEnvironment(environment);
        process->start(program, {"60"});
        process->waitForStarted();
        return process;
    };
    const auto elsewhere = start(":97");
    // Makes sure the process exists, so that the negative answers below are about its display and
    // not about a program that hasn't started.
    QVERIFY(QTest::qWaitFor(
        [&] { return QFile::exists(QStringLiteral("/proc/%1").arg(elsewhere->processId())); },
        WAIT_MS));

    QVERIFY(!manager_->is_app_running("display-bound"));
    QCOMPARE(manager_->cleanup_previous_item({"display-bound"}, CLEANUP_TIMEOUT).still_running,
             QStringList());

    const auto here = start(QString::fromLatin1(desktop_->display()));
    // The counterpart: the same program under the same name counts once its DISPLAY is this
    // desktop's.
    QVERIFY(manager_->is_app_running("display-bound"));
    for (const auto& process : {elsewhere.get(), here.get()}) {
        // With no window there is nothing to close politely. Waiting for the end keeps the
        // QProcess objects from being destroyed while their processes still run.
        process->kill();
        process->waitForFinished();
    }
}

KORVANE_TEST_MAIN(TestLinuxWindowManager)
#include "tst_linux_window_manager.moc"
