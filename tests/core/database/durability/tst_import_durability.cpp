// Crash consistency of replacing the library with an imported one. A child process runs the
// import and is killed at each of its writes, syncs, renames and removals in turn. After every
// kill the library, opened normally again, must pass SQLite's checks and hold exactly the old
// library or exactly the imported one; once the child has reported success, the imported one.

#include "core/database/store.h"
#include "library_workload.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

using namespace korvane;

namespace {

// The calls through which the import changes files, and the acknowledgement's write.
const QStringList INJECTED_CALLS = {QStringLiteral("pwrite64"), QStringLiteral("fdatasync"),
                                    QStringLiteral("fsync"),    QStringLiteral("rename"),
                                    QStringLiteral("renameat"), QStringLiteral("renameat2"),
                                    QStringLiteral("unlink"),   QStringLiteral("write")};

// Returns the library's rows, or an empty list with the reason in *fault. Success leaves *fault
// untouched, so callers must pass in an empty string.
QStringList content_of(const QString& path, QString* fault)
{
    try {
        Store store(path);
        Session session = store.read_session();
        QStringList integrity;
        SQLite::Statement check = session.query("PRAGMA integrity_check");
        while (check.executeStep())
            integrity << sql::text(check.getColumn(0));
        // SQLite answers with the single row "ok" for a sound file and otherwise with a row for
        // each problem, so the whole list is compared.
        if (integrity != QStringList{QStringLiteral("ok")}) {
            *fault = QStringLiteral("integrity check: ") + integrity.join(u"; ");
            return {};
        }
        return durability::library_content(session);
    } catch (const std::exception& error) {
        *fault = QStringLiteral("reopening failed: ") + QString::fromUtf8(error.what());
        return {};
    }
}

// Commits each step on its own, as durability_workload does. The Store is closed on return, before
// the file is read or copied.
void build_library(const QString& path, std::uint64_t seed, qint64 steps)
{
    Store store(path);
    for (qint64 step = 1; step <= steps; ++step) {
        Session session = store.session();
        durability::apply_step(session, seed, step);
        session.commit();
    }
}

// The child environment under strace: LeakSanitizer cannot run in a traced process.
QProcessEnvironment traced_environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Keeps options that are already set: "halt_on_error=1" becomes
    // "halt_on_error=1:detect_leaks=0".
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    return environment;
}

// Describes the strace process, which passes on the exit code of the program it runs and, when
// that is killed by a signal, ends by the same signal. errors can hold messages from both.
struct ChildRun {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exit_code = 0;
    QByteArray output;
    QString errors;
};

ChildRun run_traced(const QString& strace, const QStringList& strace_options, const QString& live,
                    const QString& source)
{
    QProcess child;
    child.setProcessEnvironment(traced_environment());
    // strace's own options must come before the program; whatever follows the program's path is
    // passed to it as LIBRARY and SOURCE.
    child.start(strace, strace_options + QStringList{QStringLiteral(IMPORT_CHILD), live, source});
    child.waitForFinished(120'000);
    return {child.exitStatus(), child.exitCode(), child.readAllStandardOutput(),
            QString::fromLocal8Bit(child.readAllStandardError())};
}

} // namespace

// Runs one data row per system call. The first row to get that far traces an undisturbed import to
// learn which calls it makes, and every row then repeats the import once for each of its calls,
// killing it there. The old and imported libraries are built once and serve as the only two
// accepted outcomes.
class TestImportDurability : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void survivesKillAtEveryPoint_data();
    void survivesKillAtEveryPoint();

private:
    // A fresh folder holding a copy of the old library; returns the library's path.
    QString fresh_live(QTemporaryDir& dir) const;
    // Fills points_ from an import that is left to finish. A non-empty result is a reason to skip;
    // an empty one means success or a failed check, which the caller tells apart with
    // QTest::currentTestFailed().
    QString find_points(const QString& strace);

    QTemporaryDir work_dir_;
    QString old_library_;
    QString imported_;
    QStringList old_content_;
    QStringList new_content_;
    // For each system call, the numbers, counted from 1, at which to kill. Empty until a trace has
    // succeeded, which differs from a trace in which some call never occurs.
    std::optional<QHash<QString, QList<int>>> points_;
};

void TestImportDurability::initTestCase()
{
    QVERIFY(work_dir_.isValid());
    QVERIFY2(QFileInfo(QStringLiteral(IMPORT_CHILD)).isExecutable(), IMPORT_CHILD);
    old_library_ = work_dir_.filePath(QStringLiteral("old.sqlite3"));
    imported_ = work_dir_.filePath(QStringLiteral("imported.sqlite3"));
    // Different seeds and step counts give the two libraries different contents; if they matched,
    // the test could not tell which one survived.
    build_library(old_library_, 1, 30);
    build_library(imported_, 2, 45);
    QString fault;
    old_content_ = content_of(old_library_, &fault);
    new_content_ = content_of(imported_, &fault);
    // One check covers both reads, since a successful second read does not clear a fault from the
    // first.
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(old_content_ != new_content_);
}

// The caller owns the folder, and the path is good only as long as dir lives. With a new folder
// for each run, files left by one killed import cannot influence the next.
QString TestImportDurability::fresh_live(QTemporaryDir& dir) const
{
    const QString live = dir.filePath(QStringLiteral("library.sqlite3"));
    QFile::copy(old_library_, live);
    return live;
}

QString TestImportDurability::find_points(const QString& strace)
{
    QTemporaryDir dir;
    const QString live = fresh_live(dir);
    const QString trace_path = work_dir_.filePath(QStringLiteral("calls.trace"));
    // -f follows child processes and threads as well, and -o sends the trace to a file so that it
    // does not mix with the messages in run.errors.
    const ChildRun run = run_traced(
        strace, {"-f", "-qq", "-o", trace_path, "-e", "trace=" + INJECTED_CALLS.join(u',')}, live,
        imported_);
    // Some systems forbid tracing. This comes before the checks below so that such a system leads
    // to a skip and not to a failure.
    if (run.errors.contains(QStringLiteral("ptrace"), Qt::CaseInsensitive) && run.exit_code != 0)
        return QStringLiteral("strace cannot trace processes here: ") + run.errors.trimmed();
    // The QTest macros leave with a bare return, which does not compile in a function returning
    // QString, so they run in a void lambda.
    [&] {
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.exit_code == 0, qPrintable(run.errors));
        QVERIFY(run.output.contains("imported\n"));
    }();
    if (QTest::currentTestFailed())
        return QString();

    QFile trace(trace_path);
    if (!trace.open(QIODevice::ReadOnly))
        return QStringLiteral("strace wrote no trace");
    QHash<QString, int> calls;
    QHash<QString, QList<int>> points;
    while (!trace.atEnd()) {
        // "<pid> <call>(<arguments>) = <result>", numbered per kind in this order.
        const QByteArray line = trace.readLine();
        const qsizetype open = line.indexOf('(');
        const qsizetype space = line.indexOf(' ');
        // Passes over lines without a call, such as signal reports, and the "resumed" half of an
        // interrupted call, which has no opening parenthesis and would otherwise be counted twice.
        if (space < 0 || open < space)
            continue;
        // For "123 pwrite64(5, ..." the space is at 3 and the parenthesis at 12, so 8 characters
        // from index 4 give "pwrite64". Trimming removes extra spaces after a short pid.
        const QString call = QString::fromLatin1(line.mid(space + 1, open - space - 1).trimmed());
        // Counted before the filter below because strace's when= counts every call of that name.
        // If the first write goes to descriptor 3 and the second to 1, the point kept is 2, not 1.
        const int number = ++calls[call];
        // Other writes are the sanitizer's probes of its own memory.
        if (call != QLatin1String("write") || line.mid(open + 1).startsWith("1,"))
            points[call] << number;
    }
    // Set only after a complete trace, so after a skip or a failure the next row tries again.
    points_ = points;
    return QString();
}

void TestImportDurability::survivesKillAtEveryPoint_data()
{
    QTest::addColumn<QString>("call");
    for (const QString& call : INJECTED_CALLS)
        QTest::newRow(qPrintable(call)) << call;
}

void TestImportDurability::survivesKillAtEveryPoint()
{
    QFETCH(QString, call);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    // A missing strace fails the test, while one that is present but may not trace only skips it.
    QVERIFY2(!strace.isEmpty(), "strace is needed to kill the child at its calls");
    if (!points_) {
        const QString reason = find_points(strace);
        if (QTest::currentTestFailed())
            return;
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
    }
    // A call that the trace did not show gives an empty list, and its row is skipped.
    const QList<int> points = points_->value(call);
    if (points.isEmpty())
        QSKIP(qPrintable(call + " is not called here"));

    int left_old = 0;
    int left_new = 0;
    for (const int when : points) {
        QTemporaryDir dir;
        const QString live = fresh_live(dir);
        const QString context = QStringLiteral("killed at %1 call %2: ").arg(call).arg(when);
        // For the third pwrite64 the option reads inject=pwrite64:signal=SIGKILL:when=3, which
        // kills the child at that call. The trace itself is thrown away.
        const ChildRun run =
            run_traced(strace,
                       {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                        QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(call).arg(when)},
                       live, imported_);
        // Without this check, a run that never reached its kill point would finish normally and
        // count as a survived kill.
        QVERIFY2(run.status == QProcess::CrashExit, qPrintable(context + "not killed"));

        QString fault;
        const QStringList content = content_of(live, &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(context + fault));
        // Before the acknowledgement either library is acceptable; once it has been printed,
        // finding the old one means a reported import was lost.
        if (run.output.contains("imported\n"))
            QVERIFY2(content == new_content_, qPrintable(context + "success reported, old kept"));
        if (content == old_content_)
            ++left_old;
        else if (content == new_content_)
            ++left_new;
        else
            QFAIL(qPrintable(context + "the library is neither the old nor the imported one"));
    }
    // The two counts add up to the number of kills, because any other content has already failed
    // the test.
    qInfo("%s: %lld kills, %d left the old library, %d the imported one", qPrintable(call),
          points.size(), left_old, left_new);
}

KORVANE_TEST_MAIN(TestImportDurability)

#include "tst_import_durability.moc"
