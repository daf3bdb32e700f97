// Restarting the program in place: through a helper that restarts itself once.

#include "support/test_environment.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

class TestProcessRestart : public QObject {
    Q_OBJECT

private slots:
    void restartKeepsArgumentsDirectoryAndPreferences();
};

void TestProcessRestart::restartKeepsArgumentsDirectoryAndPreferences()
{
    QTemporaryDir home;
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/restart work ü-XXXXXX"));
    QVERIFY(home.isValid() && work.isValid());
    const QStringList arguments = {QStringLiteral("--db-path"),
                                   QStringLiteral("my library/ünïcode.sqlite3"), QString(),
                                   QStringLiteral("two  spaces")};

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("RESTART_PROBE_LOCK"),
                       home.filePath(QStringLiteral("library.sqlite3.lock")));
    probe.setProcessEnvironment(environment);
    probe.setWorkingDirectory(work.path());
    probe.start(QStringLiteral(RESTART_PROBE), arguments);
    QVERIFY(probe.waitForFinished(60'000));
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
             probe.readAllStandardError().constData());

    QStringList expected;
    for (const QString& argument : arguments)
        expected << QStringLiteral("argument: ") + argument;
    expected << QStringLiteral("directory: ") + QDir(work.path()).canonicalPath()
             << QStringLiteral("starts: 1") << QStringLiteral("lock taken: yes");
    const QStringList lines =
        QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, expected);
}

KORVANE_TEST_MAIN(TestProcessRestart)

#include "tst_process_restart.moc"
