// Opening files through the real xdg-open and xdg-mime, with a viewer of the test's own
// registered as the default application in the isolated home. No desktop application or browser
// is involved.

#include "core/utils/default_apps.h"
#include "core/utils/open_item.h"
#include "core/utils/xdg_applications.h"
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
    void default_application_from_xdg_mime();
    void named_application_receives_the_path_unaltered_and_reports_its_pid();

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

void TestXdgOpen::default_application_from_xdg_mime()
{
    QCOMPARE(get_default_app_for_extension(".txt"),
             std::optional<QString>("korvane-test-viewer.desktop"));
    const std::vector<DesktopApplication> offered = list_applications_for_type("text/plain");
    QVERIFY(std::find(offered.begin(), offered.end(),
                      DesktopApplication{"korvane-test-viewer.desktop", "Test Viewer"}) !=
            offered.end());
}

void TestXdgOpen::named_application_receives_the_path_unaltered_and_reports_its_pid()
{
    // A program whose own name needs quoting, which writes its process id and then its
    // arguments, one a line.
    const QString recorded = dir_.filePath("arguments");
    const QString recorder = dir_.filePath("record arguments");
    write_file(recorder,
               QStringLiteral("#!/bin/sh\n"
                              "{ echo $$; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; }"
                              " > '%1.part'\n"
                              "mv '%1.part' '%1'\n")
                   .arg(recorded)
                   .toUtf8());
    QFile::setPermissions(recorder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    write_file(qEnvironmentVariable("XDG_DATA_HOME") +
                   "/applications/korvane-test-recorder.desktop",
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\n"
                              "Exec=\"%1\" --title \"Two words\" %F\n")
                   .arg(recorder)
                   .toUtf8());
    const QString score = dir_.filePath("Bach \"Air\" it's $HOME.txt");
    write_file(score, "Air\n");

    const OpenResult result = open_in_default_app(score, "korvane-test-recorder.desktop");
    QVERIFY2(result.success, qPrintable(result.error.value_or(QString())));
    QTRY_VERIFY(QFile::exists(recorded));
    QFile file(recorded);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // The id reported is the started program's own, the one its windows will carry.
    QCOMPARE(result.pid, lines.takeFirst().toLongLong());
    QCOMPARE(lines, QStringList({"--title", "Two words", score}));
}

KORVANE_TEST_MAIN(TestXdgOpen)
#include "tst_xdg_open.moc"
