// Crash consistency of the library's write path. A child process commits a seeded stream of
// library edits through the Store and is killed, at random moments and at chosen system calls.
// After every kill the file, opened normally again, must pass SQLite's own checks and hold exactly
// the commits the child acknowledged, plus at most the one that was in flight.

#include "core/database/store.h"
#include "library_workload.h"
#include "support/test_environment.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

using namespace korvane;

namespace {

constexpr std::uint64_t WORKLOAD_SEED = 20240611;
constexpr qint64 UNBOUNDED_LAST_STEP = 1'000'000;

// The injections hit a short run on a library that already holds assets, collections and
// playlists, so that deletes cascade and updates touch existing rows.
constexpr qint64 POPULATED_STEPS = 30;
constexpr qint64 FIRST_INJECTION_STEP = POPULATED_STEPS + 1;
constexpr qint64 LAST_INJECTION_STEP = POPULATED_STEPS + 6;
// The calls SQLite makes to write, sync and end a transaction here (no fsync or ftruncate in
// this journal mode), and the acknowledgements' writes.
const QStringList INJECTED_CALLS = {QStringLiteral("pwrite64"), QStringLiteral("fdatasync"),
                                    QStringLiteral("unlink"), QStringLiteral("write")};

QString journal_of(const QString& db_path)
{
    return db_path + QStringLiteral("-journal");
}

// A journal SQLite must play back: non-empty, with its header's magic number written. The
// header stays zeroed until the journal has been synced, before the database file is touched.
bool holds_hot_journal(const QString& db_path)
{
    QFile journal(journal_of(db_path));
    char first = 0;
    return journal.open(QIODevice::ReadOnly) && journal.getChar(&first) && first != 0;
}

// A copy of `source` in `dir`, replacing the previous one.
QString copy_library(const QString& source, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("library.sqlite3"));
    QFile::remove(path);
    QFile::copy(source, path);
    return path;
}

// Commits steps 1 to `steps` of the workload in this process.
void run_workload(const QString& db_path, qint64 steps)
{
    Store store(db_path);
    for (qint64 step = 1; step <= steps; ++step) {
        Session session = store.session();
        durability::apply_step(session, WORKLOAD_SEED, step);
        session.commit();
    }
}

// The library content after each number of commits, found by replaying the workload on a copy
// of a file that holds the first `commits` steps.
class ReferenceHistory {
public:
    ReferenceHistory(const QString& starting_file, qint64 commits, const QString& reference_path)
        : reached_(commits)
    {
        QFile::copy(starting_file, reference_path);
        store_ = std::make_unique<Store>(reference_path);
        Session session = store_->session();
        states_[commits] = durability::library_content(session);
    }

    const QStringList& after(qint64 commits)
    {
        while (reached_ < commits) {
            Session session = store_->session();
            durability::apply_step(session, WORKLOAD_SEED, ++reached_);
            session.commit();
            states_[reached_] = durability::library_content(session);
        }
        return states_.at(commits);
    }

    // States before this count will not be asked for again.
    void forget_before(qint64 commits)
    {
        states_.erase(states_.begin(), states_.lower_bound(commits));
    }

private:
    std::unique_ptr<Store> store_;
    qint64 reached_;
    std::map<qint64, QStringList> states_;
};

QString first_difference(const QStringList& actual, const QStringList& expected)
{
    for (qsizetype i = 0; i < qMax(actual.size(), expected.size()); ++i) {
        const QString have = i < actual.size() ? actual[i] : QStringLiteral("(no row)");
        const QString want = i < expected.size() ? expected[i] : QStringLiteral("(no row)");
        if (have != want) {
            return QStringLiteral("row %1 is \"%2\", expected \"%3\"")
                .arg(i)
                .arg(have.left(120), want.left(120));
        }
    }
    return QString();
}

// What the checks found in a database after a crash: how many commits it holds, or the fault.
struct Recovery {
    qint64 commits = -1;
    QString fault;
};

// Opens the file through the Store, which rolls back a hot journal as any normal connection
// does, and checks it against the acknowledged commits.
Recovery recover_and_check(const QString& db_path, qint64 acknowledged, ReferenceHistory& history)
{
    Recovery result;
    try {
        Store store(db_path);
        Session session = store.session();

        QStringList integrity;
        SQLite::Statement check = session.query("PRAGMA integrity_check");
        while (check.executeStep())
            integrity << sql::text(check.getColumn(0));
        if (integrity != QStringList{QStringLiteral("ok")}) {
            result.fault = QStringLiteral("integrity check: ") + integrity.join(u"; ");
            return result;
        }
        SQLite::Statement foreign_keys = session.query("PRAGMA foreign_key_check");
        if (foreign_keys.executeStep()) {
            result.fault =
                QStringLiteral("a row of %1 (rowid %2) references a missing %3 row")
                    .arg(sql::text(foreign_keys.getColumn(0)), sql::text(foreign_keys.getColumn(1)),
                         sql::text(foreign_keys.getColumn(2)));
            return result;
        }

        const QStringList content = durability::library_content(session);
        if (content == history.after(acknowledged))
            result.commits = acknowledged;
        else if (content == history.after(acknowledged + 1))
            result.commits = acknowledged + 1;
        else
            result.fault = QStringLiteral("content is not that of %1 or %2 commits: %3")
                               .arg(acknowledged)
                               .arg(acknowledged + 1)
                               .arg(first_difference(content, history.after(acknowledged)));
    } catch (const std::exception& error) {
        result.fault = QStringLiteral("reopening failed: ") + QString::fromUtf8(error.what());
        return result;
    }
    if (holds_hot_journal(db_path))
        result.fault = QStringLiteral("the hot journal is still there after reopening");
    return result;
}

// The steps a child acknowledged: consecutive numbers from `first`, one complete line each.
std::optional<qint64> last_acknowledged(const QByteArray& output, qint64 first)
{
    QList<QByteArray> lines = output.split('\n');
    lines.removeLast(); // the unterminated rest, empty when the last line was complete
    qint64 expected = first;
    for (const QByteArray& line : lines) {
        if (line.toLongLong() != expected)
            return std::nullopt;
        ++expected;
    }
    return expected - 1;
}

QStringList workload_arguments(const QString& db_path, qint64 first, qint64 last)
{
    return {db_path, QString::number(WORKLOAD_SEED), QString::number(first), QString::number(last)};
}

// The child environment under strace: LeakSanitizer cannot run in a traced process.
QProcessEnvironment traced_environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    return environment;
}

struct ChildRun {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exit_code = 0;
    QByteArray output;
    QString errors;
};

ChildRun run_to_end(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    child.waitForFinished(120'000);
    return {child.exitStatus(), child.exitCode(), child.readAllStandardOutput(),
            QString::fromLocal8Bit(child.readAllStandardError())};
}

} // namespace

class TestStoreDurability : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void survivesRandomKills();
    void survivesInjectedFaults_data();
    void survivesInjectedFaults();

private:
    // Traces an uninterrupted injection run and notes, per kind, the numbers of the calls that
    // belong to the store's writes or to the acknowledgements. Returns a reason to skip, if any.
    QString find_injection_points(const QString& strace);

    QTemporaryDir work_dir_;
    QString new_library_;
    QString populated_library_;
    std::unique_ptr<ReferenceHistory> injection_history_;
    std::optional<QHash<QString, QList<int>>> injection_points_;
};

void TestStoreDurability::initTestCase()
{
    QVERIFY(work_dir_.isValid());
    QVERIFY2(QFileInfo(QStringLiteral(DURABILITY_WORKLOAD)).isExecutable(), DURABILITY_WORKLOAD);
    new_library_ = work_dir_.filePath(QStringLiteral("new.sqlite3"));
    Store created(new_library_);

    populated_library_ = work_dir_.filePath(QStringLiteral("populated.sqlite3"));
    QVERIFY(QFile::copy(new_library_, populated_library_));
    run_workload(populated_library_, POPULATED_STEPS);
    injection_history_ = std::make_unique<ReferenceHistory>(
        populated_library_, POPULATED_STEPS,
        work_dir_.filePath(QStringLiteral("injection-reference.sqlite3")));
}

void TestStoreDurability::survivesRandomKills()
{
    QTemporaryDir dir;
    const QString db_path = copy_library(new_library_, dir);
    ReferenceHistory history(new_library_, 0, dir.filePath(QStringLiteral("reference.sqlite3")));
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const QString context = QStringLiteral("kill timing seed %1: ").arg(seed);

    constexpr int KILLS = 40;
    int kills_in_transaction = 0;
    int kills_needing_rollback = 0;
    qint64 next_step = 1;
    for (int kill = 0; kill < KILLS; ++kill) {
        // Let the child acknowledge a few steps, then kill it somewhere in what follows.
        const int acknowledgements_before_kill = random.bounded(0, 6);
        const int delay_ms = random.bounded(0, 2) == 0 ? 0 : random.bounded(1, 25);

        QProcess child;
        QEventLoop loop;
        int acknowledgements = 0;
        bool kill_scheduled = false;
        bool stalled = false;
        const auto schedule_kill = [&] {
            if (kill_scheduled || acknowledgements < acknowledgements_before_kill)
                return;
            kill_scheduled = true;
            QTimer::singleShot(delay_ms, Qt::PreciseTimer, &child, &QProcess::kill);
        };
        connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
            acknowledgements = child.peek(child.bytesAvailable()).count('\n');
            schedule_kill();
        });
        connect(&child, &QProcess::started, &loop, schedule_kill);
        connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        connect(&child, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        QTimer::singleShot(60'000, &child, [&] {
            stalled = true;
            child.kill();
        });
        child.start(QStringLiteral(DURABILITY_WORKLOAD),
                    workload_arguments(db_path, next_step, UNBOUNDED_LAST_STEP));
        loop.exec();

        const QByteArray output = child.readAllStandardOutput();
        QVERIFY2(!stalled, qPrintable(context + "the child stopped acknowledging steps"));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                 qPrintable(context + QString::fromLocal8Bit(child.readAllStandardError())));
        const std::optional<qint64> acknowledged = last_acknowledged(output, next_step);
        QVERIFY2(acknowledged, qPrintable(context + "garbled acknowledgements: " + output));

        if (QFileInfo(journal_of(db_path)).size() > 0)
            ++kills_in_transaction;
        if (holds_hot_journal(db_path))
            ++kills_needing_rollback;
        const Recovery recovery = recover_and_check(db_path, *acknowledged, history);
        QVERIFY2(recovery.fault.isEmpty(),
                 qPrintable(context +
                            QStringLiteral("kill %1 after step %2: ").arg(kill).arg(*acknowledged) +
                            recovery.fault));
        next_step = recovery.commits + 1;
        history.forget_before(recovery.commits);
    }
    QVERIFY2(kills_in_transaction > 0, qPrintable(context + "no kill interrupted a transaction"));
    qInfo("%d kills: %d inside a transaction, %d of them with the database file being written; "
          "%lld steps committed",
          KILLS, kills_in_transaction, kills_needing_rollback, next_step - 1);
}

QString TestStoreDurability::find_injection_points(const QString& strace)
{
    QTemporaryDir dir;
    const QString db_path = copy_library(populated_library_, dir);
    const QString trace_path = dir.filePath(QStringLiteral("calls.trace"));
    const ChildRun run = run_to_end(
        strace,
        QStringList{"-f", "-qq", "-o", trace_path, "-e", "trace=" + INJECTED_CALLS.join(u','),
                    QStringLiteral(DURABILITY_WORKLOAD)} +
            workload_arguments(db_path, FIRST_INJECTION_STEP, LAST_INJECTION_STEP),
        traced_environment());
    if (run.errors.contains(QStringLiteral("ptrace"), Qt::CaseInsensitive) && run.exit_code != 0) {
        return QStringLiteral("strace cannot trace processes here (ptrace refused): ") +
               run.errors.trimmed();
    }
    [&] {
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.exit_code == 0, qPrintable(run.errors));
        QVERIFY2(last_acknowledged(run.output, FIRST_INJECTION_STEP) == LAST_INJECTION_STEP,
                 run.output.constData());
    }();
    if (QTest::currentTestFailed())
        return QString();

    QFile trace(trace_path);
    if (!trace.open(QIODevice::ReadOnly))
        return QStringLiteral("strace wrote no trace");
    QHash<QString, int> calls;
    QHash<QString, QList<int>> points;
    while (!trace.atEnd()) {
        // "<pid> <call>(<arguments>) = <result>"; the process has a single thread, so strace
        // numbers the calls of each kind in this order.
        const QByteArray line = trace.readLine();
        const qsizetype open = line.indexOf('(');
        const qsizetype space = line.indexOf(' ');
        if (space < 0 || open < space)
            continue;
        const QString call = QString::fromLatin1(line.mid(space + 1, open - space - 1).trimmed());
        const int number = ++calls[call];
        // Other writes are the sanitizer's probes of its own memory, which abort on an error.
        if (call != QLatin1String("write") || line.mid(open + 1).startsWith("1,"))
            points[call] << number;
    }
    injection_points_ = points;
    return QString();
}

void TestStoreDurability::survivesInjectedFaults_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("injection");
    for (const QString& call : INJECTED_CALLS) {
        QTest::addRow("%s killed", qPrintable(call)) << call << QStringLiteral("signal=SIGKILL");
        QTest::addRow("%s fails", qPrintable(call)) << call << QStringLiteral("error=EIO");
    }
}

void TestStoreDurability::survivesInjectedFaults()
{
    QFETCH(QString, call);
    QFETCH(QString, injection);
    const bool killed = injection.startsWith(QStringLiteral("signal"));

    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    QVERIFY2(!strace.isEmpty(), "strace is needed to inject faults into the child's calls");
    if (!injection_points_) {
        const QString reason = find_injection_points(strace);
        if (QTest::currentTestFailed())
            return;
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
    }
    const QList<int> points = injection_points_->value(call);
    QVERIFY2(!points.isEmpty(), qPrintable(call + " is not called by a clean run"));

    QTemporaryDir dir;
    ReferenceHistory& history = *injection_history_;
    // At most 16 places per kind keep the whole test near a minute. They are spread evenly over
    // the run; the uneven spacing keeps them from landing at the same place in every step (the
    // journal's, the directory's and the database's syncs come in a fixed order).
    const qsizetype runs = qMin<qsizetype>(points.size(), 16);
    int reported_failures = 0;
    for (qsizetype run_index = 0; run_index < runs; ++run_index) {
        const int when = points[run_index * points.size() / runs];
        const QString db_path = copy_library(populated_library_, dir);
        const QString context = QStringLiteral("%1 %2 at call %3: ").arg(call, injection).arg(when);
        const ChildRun run = run_to_end(
            strace,
            QStringList{"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                        QStringLiteral("inject=%1:%2:when=%3").arg(call, injection).arg(when),
                        QStringLiteral(DURABILITY_WORKLOAD)} +
                workload_arguments(db_path, FIRST_INJECTION_STEP, LAST_INJECTION_STEP),
            traced_environment());
        const std::optional<qint64> acknowledged =
            last_acknowledged(run.output, FIRST_INJECTION_STEP);
        QVERIFY2(acknowledged, qPrintable(context + "garbled acknowledgements: " + run.output));

        if (killed) {
            QVERIFY2(run.status == QProcess::CrashExit, qPrintable(context + "not killed"));
        } else if (run.status == QProcess::NormalExit && run.exit_code == 0) {
            // SQLite may rightly shrug off some failures (a directory sync); then all is done.
            QVERIFY2(*acknowledged == LAST_INJECTION_STEP,
                     qPrintable(context + "success, cut short"));
        } else {
            QVERIFY2(run.status == QProcess::NormalExit && run.exit_code == 1 &&
                         run.errors.contains(QStringLiteral("durability_workload: ")),
                     qPrintable(context + "unreported failure: " + run.errors));
            ++reported_failures;
        }

        const Recovery recovery = recover_and_check(db_path, *acknowledged, history);
        QVERIFY2(recovery.fault.isEmpty(), qPrintable(context + recovery.fault));

        if (!killed && recovery.commits < LAST_INJECTION_STEP) {
            // The file stays in use after a failed write: the rest of the steps commit normally.
            const ChildRun rest =
                run_to_end(QStringLiteral(DURABILITY_WORKLOAD),
                           workload_arguments(db_path, recovery.commits + 1, LAST_INJECTION_STEP),
                           QProcessEnvironment::systemEnvironment());
            QVERIFY2(rest.status == QProcess::NormalExit && rest.exit_code == 0,
                     qPrintable(context + "continuing: " + rest.errors));
            const Recovery finished = recover_and_check(db_path, LAST_INJECTION_STEP, history);
            QVERIFY2(finished.fault.isEmpty() && finished.commits == LAST_INJECTION_STEP,
                     qPrintable(context + "continuing: " + finished.fault));
        }
    }
    if (!killed) {
        QVERIFY2(reported_failures > 0,
                 qPrintable("no injected " + call + " failure was reported"));
        qInfo("%d of %d injected failures reported", reported_failures, int(runs));
    }
}

KORVANE_TEST_MAIN(TestStoreDurability)

#include "tst_store_durability.moc"
