// The program as a user starts it: exit statuses, the first run's files, and the log's first lines.

#include "support/test_environment.h"

#include <SQLiteCpp/Database.h>

#include <QProcess>

using namespace korvane;

namespace {

// The program with a home of its own, so that its data directory is a fresh one.
struct Run {
    QTemporaryDir home;
    QProcess process;

    QString data_dir() const { return home.filePath(".local/share/Korvane"); }

    void start(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        environment.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(KORVANE_EXECUTABLE, arguments);
        QVERIFY(process.waitForStarted());
    }

    bool finish() { return process.waitForFinished(60000); }
};

QString read_text(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int seeded_tag_count(const QString& db_path)
{
    if (!QFile::exists(db_path))
        return 0;
    try {
        SQLite::Database db(db_path.toStdString());
        SQLite::Statement count(db, "SELECT COUNT(*) FROM tag_definitions");
        count.executeStep();
        return count.getColumn(0).getInt();
    } catch (const SQLite::Exception&) {
        return 0; // not created yet
    }
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void exit_statuses_data();
    void exit_statuses();
    void first_run_creates_data_directory_log_and_library();
};

void TestStartup::exit_statuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << "Override database path (default: platform app data directory)"
                          << QString();
    QTest::newRow("short help") << QStringList{"-h"} << 0 << "Korvane" << QString();
    QTest::newRow("unknown argument") << QStringList{"--frobnicate"} << 2 << QString()
                                      << "error: unrecognized arguments: --frobnicate";
    QTest::newRow("database directory missing")
        << QStringList{"--db-path", "no/such/dir/library.sqlite3"} << 1 << QString()
        << "Cannot open the library database no/such/dir/library.sqlite3";
}

void TestStartup::exit_statuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);

    Run run;
    run.start(arguments);
    QVERIFY(run.finish());
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), status);
    QVERIFY(QString::fromLocal8Bit(run.process.readAllStandardOutput()).contains(output));
    const QString standard_error = QString::fromLocal8Bit(run.process.readAllStandardError());
    QVERIFY2(standard_error.contains(errors), qPrintable(standard_error));

    // No library is created unless the program runs; the log exists from the first moment.
    QVERIFY(!QFile::exists(run.data_dir() + "/library.sqlite3"));
    QVERIFY(QFile::exists(run.data_dir() + "/app.log"));
}

void TestStartup::first_run_creates_data_directory_log_and_library()
{
    Run run;
    run.start({});
    const QString log_path = run.data_dir() + "/app.log";
    const QString db_path = run.data_dir() + "/library.sqlite3";
    // The program keeps running its event loop until its windows close it; end it once the
    // library is ready.
    QTRY_VERIFY_WITH_TIMEOUT(seeded_tag_count(db_path) == 6, 30000);
    QCOMPARE(run.process.state(), QProcess::Running);
    run.process.kill();
    run.finish();

    const QStringList lines = read_text(log_path).split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 2);
    QVERIFY2(lines[0].contains(" root INFO Logging initialised. Log file: " + log_path),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(" print INFO [KVA] Using default database: " + db_path),
             qPrintable(lines[1]));

    SQLite::Database db(db_path.toStdString());
    SQLite::Statement tables(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
    tables.executeStep();
    QCOMPARE(tables.getColumn(0).getInt(), 10);
    SQLite::Statement tags(db, "SELECT group_concat(name, ',') FROM "
                               "(SELECT name FROM tag_definitions ORDER BY display_order)");
    tags.executeStep();
    QCOMPARE(QString(tags.getColumn(0).getText()),
             QString("song,exercise,scales,lesson,rhythm,technique"));
}

KORVANE_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
