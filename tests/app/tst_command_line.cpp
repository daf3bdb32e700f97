// Reading the command line into an outcome before anything else runs.

#include "app/command_line.h"
#include "support/test_environment.h"

using namespace korvane;

Q_DECLARE_METATYPE(CommandLine::Outcome)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void process_arguments_are_decoded_as_file_names();
};

void TestCommandLine::parse_data()
{
    using Outcome = CommandLine::Outcome;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("db_path");
    QTest::addColumn<QString>("error");

    QTest::newRow("none") << QStringList{} << Outcome::Run << QString() << QString();
    QTest::newRow("db path separate")
        << QStringList{"--db-path", "a b.sqlite3"} << Outcome::Run << "a b.sqlite3" << QString();
    QTest::newRow("db path equals")
        << QStringList{"--db-path=x/lib.db"} << Outcome::Run << "x/lib.db" << QString();
    QTest::newRow("last db path wins")
        << QStringList{"--db-path=a", "--db-path", "b"} << Outcome::Run << "b" << QString();
    QTest::newRow("short help") << QStringList{"-h"} << Outcome::Help << QString() << QString();
    QTest::newRow("help after unknown")
        << QStringList{"--bogus", "--help"} << Outcome::Help << QString() << QString();
    QTest::newRow("unknown") << QStringList{"--bogus", "x"} << Outcome::UsageError << QString()
                             << "unrecognized arguments: --bogus x";
    QTest::newRow("platform flags are not ours")
        << QStringList{"-platform", "offscreen"} << Outcome::UsageError << QString()
        << "unrecognized arguments: -platform offscreen";
    QTest::newRow("db path without value")
        << QStringList{"--db-path"} << Outcome::UsageError << QString()
        << "argument --db-path: expected one argument";
    // A library that would live only until exit.
    QTest::newRow("db path empty") << QStringList{"--db-path="} << Outcome::UsageError << QString()
                                   << "argument --db-path: expected a file name";
    QTest::newRow("db path empty separate")
        << QStringList{"--db-path", ""} << Outcome::UsageError << QString()
        << "argument --db-path: expected a file name";
    QTest::newRow("in-memory database")
        << QStringList{"--db-path", ":memory:"} << Outcome::UsageError << ":memory:"
        << "argument --db-path: ':memory:' is no file; the library would be lost at exit";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Outcome, outcome);
    QFETCH(QString, db_path);
    QFETCH(QString, error);
    const CommandLine parsed = parse_command_line(arguments);
    QCOMPARE(parsed.outcome, outcome);
    QCOMPARE(parsed.db_path.value_or(QString()), db_path);
    QCOMPARE(parsed.error, error);
}

void TestCommandLine::process_arguments_are_decoded_as_file_names()
{
    const char* const accented[] = {"korvane", "--db-path", "caf\xc3\xa9.sqlite3"};
    const CommandLine decoded = parse_command_line(3, accented);
    QCOMPARE(decoded.outcome, CommandLine::Outcome::Run);
    QCOMPARE(decoded.db_path, std::optional(QString::fromUtf8("caf\xc3\xa9.sqlite3")));

    // Decoding would replace the byte, and the program would open or create another file.
    const char* const undecodable[] = {"korvane", "--db-path", "lib\xff.sqlite3"};
    const CommandLine refused = parse_command_line(3, undecodable);
    QCOMPARE(refused.outcome, CommandLine::Outcome::UsageError);
    QVERIFY2(refused.error.contains("not valid in the file name encoding"),
             qPrintable(refused.error));
}

KORVANE_TEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"
