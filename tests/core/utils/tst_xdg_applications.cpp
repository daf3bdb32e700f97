// Desktop entries and the applications of freedesktop systems: reading entries, turning their
// command lines into argument lists, the default application of a type and the applications
// offered for it, against desktop files in temporary XDG directories.

#include "core/errors.h"
#include "core/utils/desktop_entry.h"
#include "core/utils/xdg_applications.h"
#include "support/simulated_system.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

using namespace korvane;
using korvane::test::SimulatedSystem;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const std::optional<QString> NONE;

// A path that needs quoting everywhere: blanks, double and single quotes, a dollar sign.
const QString AWKWARD_PATH = QStringLiteral("/music/My \"Best\" Song's $HOME.pdf");
const QString AWKWARD_URL = QStringLiteral("file:///music/My%20%22Best%22%20Song's%20$HOME.pdf");

void write_file(const QString& path, const QString& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content.toUtf8());
}

QString entry_text(const QString& name, const QString& mime_types, const QString& extra = {})
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=viewer %f\n"
                          "MimeType=%2\n%3")
        .arg(name, mime_types, extra);
}

QStringList ids(const std::vector<DesktopApplication>& applications)
{
    QStringList result;
    for (const DesktopApplication& application : applications)
        result << application.id;
    return result;
}

} // namespace

class TestXdgApplications : public QObject {
    Q_OBJECT

private slots:
    void init();
    void reads_the_desktop_entry_group();
    void command_line_data();
    void command_line();
    void unusable_command_lines_are_refused_data();
    void unusable_command_lines_are_refused();
    void offered_applications_for_a_type();
    void default_application_data();
    void default_application();
    void mime_type_of_extensions_data();
    void mime_type_of_extensions();

private:
    QString home(const QString& below) const { return dir_->filePath("home/" + below); }
    QString system_data(const QString& below) const { return dir_->filePath("usr/" + below); }
    // The system's entries are in usr/, the user's in home/data, the configuration in
    // home/config and etc/.
    void install_directories(SimulatedSystem& system) const;

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestXdgApplications::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestXdgApplications::install_directories(SimulatedSystem& system) const
{
    system.set_environment("HOME", dir_->filePath("home"));
    system.set_environment("XDG_DATA_HOME", home("data"));
    system.set_environment("XDG_CONFIG_HOME", home("config"));
    system.set_environment("XDG_DATA_DIRS", dir_->filePath("missing") + ":" + system_data(""));
    system.set_environment("XDG_CONFIG_DIRS", dir_->filePath("etc"));
}

void TestXdgApplications::reads_the_desktop_entry_group()
{
    const QString path = dir_->filePath("viewer.desktop");
    write_file(path, "# comment\n[Other Group]\nName=Wrong\n"
                     "[Desktop Entry]\nType=Application\nName=Score Viewer\nName[xx]=Xx\n"
                     "Name=Second\nExec=viewer\\s--new %f\nIcon=viewer\n"
                     "MimeType=application/pdf;text/x-weird\\;type;;\nNoDisplay=true\n"
                     "[Desktop Action New]\nExec=other\n");
    const std::optional<DesktopEntry> entry = read_desktop_entry(path, "viewer.desktop");
    QVERIFY(entry);
    QCOMPARE(entry->id, QString("viewer.desktop"));
    QCOMPARE(entry->name, QString("Score Viewer"));
    QCOMPARE(entry->exec, QString("viewer --new %f"));
    QCOMPARE(entry->mime_types, QStringList({"application/pdf", "text/x-weird;type"}));
    QVERIFY(entry->no_display);
    QVERIFY(!entry->hidden);

    write_file(path, "[Other Group]\nName=Wrong\n");
    QVERIFY(!read_desktop_entry(path, "viewer.desktop"));
    QVERIFY(!read_desktop_entry(dir_->filePath("missing.desktop"), "missing.desktop"));
}

void TestXdgApplications::command_line_data()
{
    QTest::addColumn<QString>("exec"); // as the file holds it, escapes of string values included
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("file code") << "viewer --page 1 %f"
                               << QStringList{"viewer", "--page", "1", AWKWARD_PATH};
    QTest::newRow("list of URLs") << "/opt/Viewer/bin/viewer %U"
                                  << QStringList{"/opt/Viewer/bin/viewer", AWKWARD_URL};
    QTest::newRow("no file code: the path comes last")
        << "viewer --new-window" << QStringList{"viewer", "--new-window", AWKWARD_PATH};
    QTest::newRow("quoted program with a blank")
        << R"("/opt/Score Viewer/viewer" %F)"
        << QStringList{"/opt/Score Viewer/viewer", AWKWARD_PATH};
    QTest::newRow("escapes inside quotes")
        << R"(sh -c "echo \\"\\$1\\" \\`x\\` \\\\ \\n" %u)"
        << QStringList{"sh", "-c", R"(echo "$1" `x` \ \n)", AWKWARD_URL};
    QTest::newRow("codes inside quotes are literal")
        << R"(viewer "%f" %%f "100%%" %f)"
        << QStringList{"viewer", "%f", "%f", "100%%", AWKWARD_PATH};
    QTest::newRow("code within a word")
        << "viewer --file=%f --title=%c"
        << QStringList{"viewer", "--file=" + AWKWARD_PATH, "--title=Score Viewer"};
    QTest::newRow("icon, name and entry location")
        << "viewer %i %c %k %f"
        << QStringList{
               "viewer",    "--icon", "score-viewer", "Score Viewer", "/apps/viewer.desktop",
               AWKWARD_PATH};
    QTest::newRow("deprecated and unknown codes dropped")
        << "viewer %d %D %n %N %v %m %x %f" << QStringList{"viewer", AWKWARD_PATH};
    QTest::newRow("empty quoted argument kept")
        << R"(viewer "" %f)" << QStringList{"viewer", "", AWKWARD_PATH};
    QTest::newRow("blanks, tabs and the \\s escape")
        << "  viewer\\s\\s--a\t\t--b  %f  " << QStringList{"viewer", "--a", "--b", AWKWARD_PATH};
    QTest::newRow("quoted part joined to a word")
        << R"(viewer --title="Two words"! %f)"
        << QStringList{"viewer", "--title=Two words!", AWKWARD_PATH};
    QTest::newRow("trailing percent sign")
        << "viewer 100% %f" << QStringList{"viewer", "100%", AWKWARD_PATH};
}

void TestXdgApplications::command_line()
{
    QFETCH(QString, exec);
    QFETCH(QStringList, arguments);
    const QString path = dir_->filePath("viewer.desktop");
    write_file(path, "[Desktop Entry]\nName=Score Viewer\nIcon=score-viewer\nExec=" + exec + "\n");
    std::optional<DesktopEntry> entry = read_desktop_entry(path, "viewer.desktop");
    QVERIFY(entry);
    entry->file_path = "/apps/viewer.desktop";
    QCOMPARE(desktop_entry_command(*entry, AWKWARD_PATH), arguments);
}

void TestXdgApplications::unusable_command_lines_are_refused_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("message");

    QTest::newRow("unclosed quote") << R"(viewer "--title=x %f)"
                                    << "The command of viewer.desktop has an unclosed quote: "
                                       R"(viewer "--title=x %f)";
    QTest::newRow("quote closed by an escaped quote")
        << R"(viewer "x\" %f)"
        << "The command of viewer.desktop has an unclosed quote: viewer \"x\\\" %f";
    QTest::newRow("only field codes") << "%f %U"
                                      << "viewer.desktop names no program to run";
    QTest::newRow("empty program") << R"("" %f)"
                                   << "viewer.desktop names no program to run";
}

void TestXdgApplications::unusable_command_lines_are_refused()
{
    QFETCH(QString, exec);
    QFETCH(QString, message);
    DesktopEntry entry;
    entry.id = "viewer.desktop";
    entry.exec = exec;
    try {
        desktop_entry_command(entry, AWKWARD_PATH);
        QFAIL("no error");
    } catch (const ValueError& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestXdgApplications::offered_applications_for_a_type()
{
    SimulatedSystem system(Platform::Other);
    install_directories(system);
    system.put_on_search_path("zathura", "/usr/bin/zathura");
    system.add_file("/opt/okular/bin/okular");
    const QString pdf = QStringLiteral("application/pdf;");

    write_file(system_data("applications/zathura.desktop"),
               entry_text("Zathura", pdf, "TryExec=zathura\n"));
    write_file(system_data("applications/evince.desktop"),
               entry_text("Document Viewer", "application/x-other;" + pdf));
    write_file(system_data("applications/kde/okular.desktop"),
               entry_text("Okular", pdf, "TryExec=/opt/okular/bin/okular\n"));
    write_file(system_data("applications/gone.desktop"),
               entry_text("Gone", pdf, "TryExec=not-installed\n"));
    write_file(system_data("applications/gone-path.desktop"),
               entry_text("Gone Path", pdf, "TryExec=/opt/gone/bin/gone\n"));
    write_file(system_data("applications/helper.desktop"),
               entry_text("Helper", pdf, "NoDisplay=true\n"));
    write_file(system_data("applications/images.desktop"), entry_text("Images", "image/png;"));
    write_file(system_data("applications/link.desktop"),
               "[Desktop Entry]\nType=Link\nName=Link\nExec=x\nMimeType=application/pdf;\n");
    write_file(system_data("applications/removed.desktop"), entry_text("Removed", pdf));
    // The user's entries hide the system's of the same id, removed (Hidden) or changed.
    write_file(home("data/applications/removed.desktop"),
               entry_text("Removed", pdf, "Hidden=true\n"));
    write_file(home("data/applications/evince.desktop"), entry_text("My Evince", pdf));
    write_file(home("data/applications/zathura.desktop"), entry_text("Zathura", "image/png;"));

    const std::vector<DesktopApplication> offered = list_applications_for_type("application/pdf");
    const std::vector<DesktopApplication> expected = {{"evince.desktop", "My Evince"},
                                                      {"kde-okular.desktop", "Okular"}};
    QCOMPARE(ids(offered), ids(expected));
    QVERIFY(offered == expected);
    QCOMPARE(ids(list_applications_for_type("image/png")),
             QStringList({"images.desktop", "zathura.desktop"}));
    QVERIFY(list_applications_for_type("audio/flac").empty());

    // NoDisplay entries are not offered but can still be started; hidden ones cannot.
    QVERIFY(find_desktop_entry("helper.desktop"));
    QCOMPARE(find_desktop_entry("kde-okular.desktop")->name, QString("Okular"));
    QVERIFY(!find_desktop_entry("removed.desktop"));
    QVERIFY(!find_desktop_entry("gone.desktop"));
    QVERIFY(!find_desktop_entry("gone-path.desktop"));
    QVERIFY(!find_desktop_entry("evince"));
}

void TestXdgApplications::default_application_data()
{
    QTest::addColumn<std::optional<QString>>("xdg_mime_answer"); // no value: xdg-mime missing
    QTest::addColumn<QString>("mime_type");
    QTest::addColumn<std::optional<QString>>("expected");

    const auto id = [](const char* text) {
        return std::optional<QString>(text);
    };
    QTest::newRow("xdg-mime answers")
        << id("okular.desktop\n") << "application/pdf" << id("okular.desktop");
    QTest::newRow("xdg-mime names an entry that is not installed")
        << id("acroread.desktop\n") << "application/pdf" << id("evince.desktop");
    QTest::newRow("xdg-mime missing: the desktop's own list first")
        << NONE << "application/pdf" << id("evince.desktop");
    QTest::newRow("xdg-mime missing: later id of a list when the first is gone")
        << NONE << "image/png" << id("zathura.desktop");
    QTest::newRow("xdg-mime missing: system configuration")
        << NONE << "audio/flac" << id("okular.desktop");
    QTest::newRow("xdg-mime missing: list in a data directory")
        << NONE << "video/mp4" << id("evince.desktop");
    QTest::newRow("parent type's default") << NONE << "text/markdown" << id("zathura.desktop");
    QTest::newRow("no default") << NONE << "audio/ogg" << NONE;
}

void TestXdgApplications::default_application()
{
    QFETCH(std::optional<QString>, xdg_mime_answer);
    QFETCH(QString, mime_type);
    QFETCH(std::optional<QString>, expected);

    SimulatedSystem system(Platform::Other);
    install_directories(system);
    system.set_environment("XDG_CURRENT_DESKTOP", "Foo:GNOME");
    for (const char* name : {"evince", "okular", "zathura"})
        write_file(system_data(QString("applications/%1.desktop").arg(name)),
                   entry_text(name, "application/pdf;"));
    write_file(home("config/gnome-mimeapps.list"),
               "[Default Applications]\napplication/pdf=evince.desktop\n");
    write_file(home("config/mimeapps.list"),
               "[Added Associations]\naudio/flac=zathura.desktop\n"
               "[Default Applications]\napplication/pdf=okular.desktop\n"
               "image/png=gone.desktop;zathura.desktop;\ntext/plain=zathura.desktop\n");
    write_file(dir_->filePath("etc/mimeapps.list"),
               "[Default Applications]\naudio/flac=okular.desktop\n");
    write_file(system_data("applications/mimeapps.list"),
               "[Default Applications]\nvideo/mp4=evince.desktop\naudio/flac=zathura.desktop\n");
    QStringList queried;
    if (xdg_mime_answer) {
        system.set_command("xdg-mime", [&](const QStringList& arguments) {
            queried << arguments.join(u' ');
            return SimulatedSystem::exited(0, *xdg_mime_answer);
        });
    }

    const std::optional<DesktopApplication> application = default_application_for_type(mime_type);
    QCOMPARE(application ? std::optional<QString>(application->id) : NONE, expected);
    if (application)
        QCOMPARE(application->name, application->id.section(u'.', 0, 0));
    if (xdg_mime_answer)
        QCOMPARE(queried.value(0), "query default " + mime_type);
}

void TestXdgApplications::mime_type_of_extensions_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("mime_type");

    QTest::newRow("system type") << ".pdf"
                                 << "application/pdf";
    QTest::newRow("capitals") << ".PNG"
                              << "image/png";
    QTest::newRow("own kind") << ".gp5"
                              << "application/x-guitar-pro";
    QTest::newRow("unknown") << ".zzz9"
                             << "";
}

void TestXdgApplications::mime_type_of_extensions()
{
    QFETCH(QString, ext);
    QFETCH(QString, mime_type);
    QCOMPARE(mime_type_for_extension(ext), mime_type);
}

KORVANE_TEST_MAIN(TestXdgApplications)
#include "tst_xdg_applications.moc"
