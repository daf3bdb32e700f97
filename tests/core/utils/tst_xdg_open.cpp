// Opening files through the real xdg-open, with a viewer of the test's own registered as the
// default application in the isolated home. No desktop application or browser is involved.

#include "core/utils/open_item.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

using namespace korvane;

class TestXdgOpen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void file_opens_in_the_registered_viewer();
    void viewer_in_the_foreground_counts_as_opened_and_keeps_running();
    void missing_file_reports_the_launcher_message();

private:
    void write_file(const QString& path, const QByteArray& content);

    QTemporaryDir dir_;
    QString opened_marker_;
    QString stay_flag_;
    QString release_flag_;
    QString closed_marker_;
};

void TestXdgOpen::write_file(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestXdgOpen::initTestCase()
{
    QVERIFY(dir_.isValid());
    opened_marker_ = dir_.filePath("opened");
    stay_flag_ = dir_.filePath("stay");
    release_flag_ = dir_.filePath("release");
    closed_marker_ = dir_.filePath("closed");

    // The viewer records what it was given; asked to stay, it runs in the foreground (as an
    // application started by xdg-open without a desktop session does) until released.
    const QString viewer = dir_.filePath("viewer");
    write_file(viewer, QStringLiteral("#!/bin/sh\n"
                                      "printf '%s' \"$1\" > '%1'\n"
                                      "if [ -e '%2' ]; then\n"
                                      "  while [ ! -e '%3' ]; do sleep 0.05; done\n"
                                      "  touch '%4'\n"
                                      "fi\n")
                           .arg(opened_marker_, stay_flag_, release_flag_, closed_marker_)
                           .toUtf8());
    QFile::setPermissions(viewer,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
    const QString config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(data_home.startsWith(test::isolated_home()));
    QVERIFY(config_home.startsWith(test::isolated_home()));
    write_file(data_home + "/applications/korvane-test-viewer.desktop",
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Test Viewer\n"
                              "Exec=%1 %f\nMimeType=text/plain;\n")
                   .arg(viewer)
                   .toUtf8());
    write_file(config_home + "/mimeapps.list",
               "[Default Applications]\ntext/plain=korvane-test-viewer.desktop\n");

    // A plain session: xdg-open's generic branch, a display name that nothing connects to,
    // and no browser to fall back on.
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
    qputenv("DISPLAY", ":korvane-test");
    qputenv("BROWSER", "false");
    for (const char* variable : {"WAYLAND_DISPLAY", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID"})
        qunsetenv(variable);
}

void TestXdgOpen::file_opens_in_the_registered_viewer()
{
    const QString notes = dir_.filePath("practice notes.txt");
    write_file(notes, "Scales in thirds\n");

    const OpenResult result = open_in_default_app(notes);
    QVERIFY2(result.success, qPrintable(result.error.value_or(QString())));
    QTRY_VERIFY(QFile::exists(opened_marker_));
    QFile marker(opened_marker_);
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(marker.readAll()), notes);
}

void TestXdgOpen::viewer_in_the_foreground_counts_as_opened_and_keeps_running()
{
    QFile::remove(opened_marker_);
    write_file(stay_flag_, {});
    const QString notes = dir_.filePath("etude.txt");
    write_file(notes, "Etude\n");

    const OpenResult result = open_in_default_app(notes);
    QVERIFY(result.success);
    QTRY_VERIFY(QFile::exists(opened_marker_));
    QVERIFY(!QFile::exists(closed_marker_));

    // Still alive after the wait: it finishes its work once released.
    write_file(release_flag_, {});
    QTRY_VERIFY(QFile::exists(closed_marker_));
    QFile::remove(stay_flag_);
}

void TestXdgOpen::missing_file_reports_the_launcher_message()
{
    const QString missing = dir_.filePath("missing.txt");
    const OpenResult result = open_in_default_app(missing);
    QVERIFY(!result.success);
    QVERIFY(result.error);
    QVERIFY2(result.error->startsWith("xdg-open"), qPrintable(*result.error));
    QVERIFY(result.error->contains(missing));
}

KORVANE_TEST_MAIN(TestXdgOpen)
#include "tst_xdg_open.moc"
