// Log records: the line format, the logger hierarchy's levels, rotation and its failures,
// misbehaving handlers and the console mirror.

#include "core/logging.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

using namespace korvane;
using namespace korvane::logging;

namespace {

// Collects the records that reach the root handlers.
class CapturingHandler : public Handler {
public:
    explicit CapturingHandler(QStringList* lines)
        : lines_(lines)
    {
    }
    void handle(const Record& record) override { *lines_ << format_line(record); }

private:
    QStringList* lines_;
};

// Throws from every record.
class ThrowingHandler : public Handler {
public:
    void handle(const Record&) override { throw std::runtime_error("disk on fire"); }
};

// Raises a Qt warning while it handles a record, as QFile does when written while closed.
class WarningHandler : public Handler {
public:
    void handle(const Record& record) override
    {
        qWarning("while handling %s", qPrintable(record.message));
    }
};

QString read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The last word of each line: the test records' messages are single words.
QStringList messages(const QString& text)
{
    QStringList found;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        found << line.section(' ', -1);
    return found;
}

// Routes Qt's own messages into the logger as the program does, with no handlers of its own,
// while it lives.
class QtMessagesLogged {
public:
    QtMessagesLogged()
    {
        configure_logging(dir_.path());
        remove_root_handlers();
    }
    ~QtMessagesLogged() { qInstallMessageHandler(nullptr); }

private:
    QTemporaryDir dir_;
};

// Sends this process's standard error to a file while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    // Everything written so far; standard error goes back to where it was.
    QString text()
    {
        restore();
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

// Sets or clears a file's append-only attribute, which stops even root from renaming or
// truncating it; false where the file system or the process's rights do not allow it.
bool set_append_only(const QString& path, bool on)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
#else
    Q_UNUSED(path);
    Q_UNUSED(on);
    return false;
#endif
}

// The ways a rotation can be stopped part way.
enum class Obstacle { BackupFolder, AppendOnlyLog, ReadOnlyFolder };

} // namespace

Q_DECLARE_METATYPE(Obstacle)

class TestLogging : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { remove_root_handlers(); }
    void line_format();
    void control_characters_are_escaped_data();
    void control_characters_are_escaped();
    void effective_levels_data();
    void effective_levels();
    void rotation_shifts_backups_and_drops_the_fourth();
    void failed_rotation_keeps_every_line_data();
    void failed_rotation_keeps_every_line();
    void removed_log_folder_is_written_again_once_restored();
    void handler_failures_stay_inside_the_logger();
    void configured_logging_writes_first_record_and_mirrors_console();
};

void TestLogging::line_format()
{
    const Record record{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)), "kva.practice",
                        Level::Warning, "Something odd: é"};
    QCOMPARE(format_line(record),
             QString("2026-03-04 05:06:07,089 kva.practice WARNING Something odd: é"));
}

void TestLogging::control_characters_are_escaped_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("line feed") << "value: a\nb"
                               << "value: a\\nb";
    QTest::newRow("forged record") << "x\r\n2026-01-01 00:00:00,000 root INFO fake"
                                   << "x\\r\\n2026-01-01 00:00:00,000 root INFO fake";
    QTest::newRow("other C0 controls")
        << QString("nul %1 esc \x1b[31m").arg(QChar(0)) << "nul \\x00 esc \\x1b[31m";
    QTest::newRow("DEL and C1 line break")
        << QString("a\x7f b%1").arg(QChar(0x85)) << "a\\x7f b\\x85";
    QTest::newRow("tab and backslash kept") << "C:\\Scores\tEtude"
                                            << "C:\\Scores\tEtude";
    QTest::newRow("non-ASCII kept") << "Étude № 1 — 練習"
                                    << "Étude № 1 — 練習";
}

// The log file's line and the standard-error handler's bare message escape alike.
void TestLogging::control_characters_are_escaped()
{
    QFETCH(QString, message);
    QFETCH(QString, escaped);
    const Record record{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)), "kva", Level::Info,
                        message};
    QCOMPARE(format_line(record), "2026-03-04 05:06:07,089 kva INFO " + escaped);

    StderrCapture stderr_output;
    StderrHandler().handle(record);
    QCOMPARE(stderr_output.text(), escaped + '\n');
}

void TestLogging::effective_levels_data()
{
    QTest::addColumn<QString>("logger");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("passes");
    QTest::newRow("root debug") << "" << int(Level::Debug) << true;
    QTest::newRow("child inherits root") << "kva.practice" << int(Level::Debug) << true;
    QTest::newRow("engine info dropped") << "ui.metronome_engine" << int(Level::Info) << false;
    QTest::newRow("engine warning kept") << "ui.metronome_engine" << int(Level::Warning) << true;
    QTest::newRow("engine child inherits") << "ui.metronome_engine.x" << int(Level::Debug) << false;
    QTest::newRow("sibling unaffected") << "ui.metronome" << int(Level::Debug) << true;
}

void TestLogging::effective_levels()
{
    QFETCH(QString, logger);
    QFETCH(int, level);
    QFETCH(bool, passes);
    get_logger().set_level(Level::Debug);
    get_logger("ui.metronome_engine").set_level(Level::Warning);
    test::LogCapture capture;
    get_logger(logger).log(Level(level), "message");
    QCOMPARE(capture.take().size(), passes ? 1 : 0);
}

void TestLogging::rotation_shifts_backups_and_drops_the_fourth()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("app.log");
    get_logger().set_level(Level::Debug);
    // Each line is 24 + 5 + 5 + 3 + 1 = 38 bytes; a 100-byte limit holds two lines per file.
    add_root_handler(std::make_unique<RotatingFileHandler>(path, 100, 3));
    for (int i = 0; i < 10; ++i)
        get_logger("t").info(QString("m%1").arg(i, 2, 10, QChar('0')));

    QCOMPARE(messages(read_file(path)), QStringList({"m08", "m09"}));
    QCOMPARE(messages(read_file(path + ".1")), QStringList({"m06", "m07"}));
    QCOMPARE(messages(read_file(path + ".2")), QStringList({"m04", "m05"}));
    QCOMPARE(messages(read_file(path + ".3")), QStringList({"m02", "m03"}));
    QVERIFY(!QFile::exists(path + ".4"));
    QVERIFY(QFileInfo(path).size() < 100);
}

void TestLogging::failed_rotation_keeps_every_line_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QStringList>("backups");
    QTest::newRow("backup 3 is a folder")
        << Obstacle::BackupFolder << QStringList{"old1", "old2", "<folder>"};
    // The backups move up as far as they can; only the log itself stays.
    QTest::newRow("log is append-only")
        << Obstacle::AppendOnlyLog << QStringList{"", "old1", "old2"};
    QTest::newRow("folder is read-only")
        << Obstacle::ReadOnlyFolder << QStringList{"old1", "old2", ""};
}

// A rotation stopped part way loses no line and keeps appending to the current file; it is
// reported once, and once the obstacle is gone the next rotation completes with every backup.
// Qt's messages are routed into the logger meanwhile: a handler that made Qt warn under the
// logger's lock would hang here (ctest's time limit turns that into a failure).
void TestLogging::failed_rotation_keeps_every_line()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(QStringList, backups);
    if (obstacle == Obstacle::ReadOnlyFolder && ::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QtMessagesLogged qt_messages;
    QTemporaryDir dir;
    const QString path = dir.filePath("app.log");
    const auto write = [](const QString& file, const QByteArray& text) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
    };
    QVERIFY(write(path + ".1", "old1"));
    QVERIFY(write(path + ".2", "old2"));
    get_logger().set_level(Level::Debug);
    add_root_handler(std::make_unique<RotatingFileHandler>(path, 100, 3));
    get_logger("t").info("m00");
    get_logger("t").info("m01"); // the next line rotates

    const auto clear_obstacle = [&] {
        set_append_only(path, false);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(path + ".3").removeRecursively();
    };
    const auto cleared_at_exit = qScopeGuard(clear_obstacle);
    switch (obstacle) {
    case Obstacle::BackupFolder:
        QVERIFY(QDir().mkdir(path + ".3"));
        break;
    case Obstacle::AppendOnlyLog:
        if (!set_append_only(path, true))
            QSKIP("the append-only attribute needs CAP_LINUX_IMMUTABLE and a file system with it");
        break;
    case Obstacle::ReadOnlyFolder:
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        break;
    }
    for (const char* message : {"m02", "m03", "m04"})
        get_logger("t").info(message);

    const QString log = read_file(path);
    QStringList lines = log.split('\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return line.contains(" logging WARNING "); });
    QCOMPARE(messages(lines.join('\n')), QStringList({"m00", "m01", "m02", "m03", "m04"}));
    QCOMPARE(log.count("Log rotation failed"), 1);
    QStringList found;
    for (int n = 1; n <= 3; ++n) {
        const QString backup = path + '.' + QString::number(n);
        found << (QFileInfo(backup).isDir() ? QString("<folder>") : read_file(backup));
    }
    QCOMPARE(found, backups);

    clear_obstacle();
    get_logger("t").info("m05");
    QCOMPARE(messages(read_file(path)), QStringList{"m05"});
    QCOMPARE(read_file(path + ".1"), log);
    QCOMPARE(read_file(path + ".2"), QString("old1"));
    QCOMPARE(read_file(path + ".3"), QString("old2"));
}

// With its folder gone the log cannot be reopened after a rotation: the records meanwhile reach
// the other handlers only, the failure is reported once, and the file is written again as soon
// as the folder is back.
void TestLogging::removed_log_folder_is_written_again_once_restored()
{
    QtMessagesLogged qt_messages;
    QTemporaryDir dir;
    const QString folder = dir.filePath("logs");
    const QString path = folder + "/app.log";
    QVERIFY(QDir().mkdir(folder));
    get_logger().set_level(Level::Debug);
    add_root_handler(std::make_unique<RotatingFileHandler>(path, 100, 3));
    get_logger("t").info("m00");
    get_logger("t").info("m01");
    QVERIFY(QDir(folder).removeRecursively());

    StderrCapture stderr_output;
    get_logger("t").info("m02");
    get_logger("t").info("m03");
    QCOMPARE(stderr_output.text().count("Log rotation failed"), 1);

    QVERIFY(QDir().mkdir(folder));
    get_logger("t").info("m04");
    QCOMPARE(messages(read_file(path)), QStringList{"m04"});
}

// A handler that throws, or makes Qt warn while it handles a record, neither stops the others
// nor re-enters the logger: the warning goes straight to standard error.
void TestLogging::handler_failures_stay_inside_the_logger()
{
    QtMessagesLogged qt_messages;
    QStringList lines;
    get_logger().set_level(Level::Debug);
    add_root_handler(std::make_unique<ThrowingHandler>());
    add_root_handler(std::make_unique<WarningHandler>());
    add_root_handler(std::make_unique<CapturingHandler>(&lines));

    StderrCapture stderr_output;
    get_logger("t").info("m00");
    const QString errors = stderr_output.text();

    QCOMPARE(messages(lines.join('\n')), QStringList{"m00"});
    QVERIFY2(errors.contains("Log handler failed: disk on fire\n"), qPrintable(errors));
    QVERIFY2(errors.contains(" qt WARNING while handling m00\n"), qPrintable(errors));
}

void TestLogging::configured_logging_writes_first_record_and_mirrors_console()
{
    QTemporaryDir dir;
    const QString log_path = configure_logging(dir.path());
    QCOMPARE(log_path, QFileInfo(dir.filePath("app.log")).absoluteFilePath());
    console_print("[KVA] hello");

    const QStringList lines = read_file(log_path).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    static const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} ");
    QVERIFY(stamp.match(lines[0]).hasMatch());
    QVERIFY2(lines[0].endsWith(" root INFO Logging initialised. Log file: " + log_path),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith(" print INFO [KVA] hello"), qPrintable(lines[1]));
    qInstallMessageHandler(nullptr);
}

KORVANE_TEST_MAIN(TestLogging)
#include "tst_logging.moc"
