// Log records: the line format, the logger hierarchy's levels, rotation and the console mirror.

#include "core/logging.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

#include <QRegularExpression>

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

QString read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestLogging : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { remove_root_handlers(); }
    void line_format();
    void effective_levels_data();
    void effective_levels();
    void rotation_shifts_backups_and_drops_the_fourth();
    void configured_logging_writes_first_record_and_mirrors_console();
};

void TestLogging::line_format()
{
    const Record record{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)), "kva.practice",
                        Level::Warning, "Something odd: é"};
    QCOMPARE(format_line(record),
             QString("2026-03-04 05:06:07,089 kva.practice WARNING Something odd: é"));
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

    const auto messages = [](const QString& text) {
        QStringList found;
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
            found << line.section(' ', -1);
        return found;
    };
    QCOMPARE(messages(read_file(path)), QStringList({"m08", "m09"}));
    QCOMPARE(messages(read_file(path + ".1")), QStringList({"m06", "m07"}));
    QCOMPARE(messages(read_file(path + ".2")), QStringList({"m04", "m05"}));
    QCOMPARE(messages(read_file(path + ".3")), QStringList({"m02", "m03"}));
    QVERIFY(!QFile::exists(path + ".4"));
    QVERIFY(QFileInfo(path).size() < 100);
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
