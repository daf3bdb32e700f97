// Which application opens a file: precedence of the mappings, the built-in tables, the
// system's registered defaults on Windows, macOS and Linux, and scans of the library.

#include "core/utils/default_apps.h"
#include "support/log_capture.h"
#include "support/simulated_system.h"
#include "support/test_environment.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>

using namespace korvane;
using korvane::test::SimulatedSystem;

Q_DECLARE_METATYPE(korvane::AppMapping)
Q_DECLARE_METATYPE(korvane::Platform)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const std::optional<QString> NONE;

// The handler list as "defaults read ... LSHandlers" prints it.
const QString LAUNCH_SERVICES_HANDLERS = QStringLiteral(R"((
        {
        LSHandlerContentType = "public.html";
        LSHandlerRoleAll = "com.apple.safari";
    },
        {
        LSHandlerContentTag = pdf;
        LSHandlerContentTagClass = "public.filename-extension";
        LSHandlerRoleAll = "com.adobe.reader";
    },
        {
        LSHandlerContentTag = mkv;
        LSHandlerContentTagClass = "public.filename-extension";
        LSHandlerPreferredVersions =         {
            LSHandlerRoleAll = "-";
        };
        LSHandlerRoleAll = "org.videolan.vlc";
    }
))");

const QString VLC_OPEN_COMMAND =
    QStringLiteral("\"%ProgramFiles%\\VideoLAN\\VLC\\vlc.exe\" --started-from-file \"%1\"");

} // namespace

class TestDefaultApps : public QObject {
    Q_OBJECT

private slots:
    void extension_keys_lookup_data();
    void extension_keys_lookup();
    void precedence_data();
    void precedence();
    void windows_open_command_data();
    void windows_open_command();
    void windows_user_choice_wins_over_classes_root();
    void handler_from_defaults_output_data();
    void handler_from_defaults_output();
    void macos_registered_application_data();
    void macos_registered_application();
    void scan_of_web_links_only_finds_nothing();
    void scan_reports_each_extension();
    void linux_asks_the_desktop_for_defaults();
    void new_extensions_are_lower_case_files_only();
    void unreadable_library_gives_empty_results();
};

void TestDefaultApps::extension_keys_lookup_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QString>>("key");

    QTest::newRow("capitals") << "/music/Etude.PDF" << std::optional<QString>(".pdf");
    QTest::newRow("last dot") << "/music/take.tar.gz" << std::optional<QString>(".gz");
    QTest::newRow("trailing dot") << "/music/notes." << std::optional<QString>(".");
    QTest::newRow("leading dots only") << "/music/..gz" << NONE;
    QTest::newRow("hidden file") << "/music/.pdf" << NONE;
    QTest::newRow("no extension") << "/music/README" << NONE;
    QTest::newRow("dot in folder only") << "/music/v1.2/README" << NONE;
}

void TestDefaultApps::extension_keys_lookup()
{
    QFETCH(QString, path);
    QFETCH(std::optional<QString>, key);
    SimulatedSystem system(Platform::Other);
    // Every locked entry names its own key, so the answer shows which key was looked up.
    AppMapping locked;
    for (const char* ext : {".pdf", ".gz", "."})
        locked[QString::fromLatin1(ext)] = QStringLiteral("key ") + QString::fromLatin1(ext);
    const std::optional<QString> app = get_default_app_for_file(path, {}, locked);
    QCOMPARE(app, key ? std::optional<QString>(QStringLiteral("key ") + *key) : NONE);
}

void TestDefaultApps::precedence_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<AppMapping>("scanned");
    QTest::addColumn<AppMapping>("locked");
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QString>>("expected");

    const AppMapping none;
    QTest::newRow("locked beats scanned")
        << Platform::MacOS << AppMapping{{".pdf", "Preview"}} << AppMapping{{".pdf", "Skim"}}
        << "/a/score.pdf" << std::optional<QString>("Skim");
    QTest::newRow("locked entry for another extension")
        << Platform::MacOS << AppMapping{{".pdf", "Preview"}} << AppMapping{{".mp3", "Music"}}
        << "/a/score.pdf" << std::optional<QString>("Preview");
    QTest::newRow("scanned without application hides the built-in entry")
        << Platform::Windows << AppMapping{{".gp5", NONE}} << none << "/a/riff.gp5" << NONE;
    QTest::newRow("built-in on Windows") << Platform::Windows << none << none << "/a/riff.gp5"
                                         << std::optional<QString>("GuitarPro.exe");
    QTest::newRow("built-in on macOS") << Platform::MacOS << none << none << "/a/riff.gp5"
                                       << std::optional<QString>("Guitar Pro 8");
    QTest::newRow("no entry in the Windows table")
        << Platform::Windows << none << none << "/a/slides.key" << NONE;
    QTest::newRow("unknown extension") << Platform::MacOS << none << none << "/a/x.zzz" << NONE;
}

void TestDefaultApps::precedence()
{
    QFETCH(Platform, platform);
    QFETCH(AppMapping, scanned);
    QFETCH(AppMapping, locked);
    QFETCH(QString, path);
    QFETCH(std::optional<QString>, expected);
    SimulatedSystem system(platform);
    QCOMPARE(get_default_app_for_file(path, scanned, locked), expected);
}

void TestDefaultApps::windows_open_command_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("existing_file");
    QTest::addColumn<std::optional<QString>>("expected");

    const QString vlc = QStringLiteral("C:\\Program Files\\VideoLAN\\VLC\\vlc.exe");
    QTest::newRow("quoted with environment reference")
        << VLC_OPEN_COMMAND << vlc << std::optional<QString>("vlc.exe");
    QTest::newRow("quoted, file missing") << VLC_OPEN_COMMAND << QString() << NONE;
    QTest::newRow("unquoted") << "  C:\\Windows\\NOTEPAD.EXE %1"
                              << "C:\\Windows\\NOTEPAD.EXE"
                              << std::optional<QString>("NOTEPAD.EXE");
    QTest::newRow("unquoted, ends at percent sign")
        << "C:\\Tools\\viewer.exe%1"
        << "C:\\Tools\\viewer.exe" << std::optional<QString>("viewer.exe");
    QTest::newRow("leading percent sign") << "%SystemRoot%\\system32\\mspaint.exe \"%1\""
                                          << "C:\\Windows\\system32\\mspaint.exe" << NONE;
    QTest::newRow("missing closing quote") << "\"C:\\Apps\\reader.exe /open"
                                           << "C:\\Apps\\reader.exe" << NONE;
    QTest::newRow("empty quotes") << "\"\" %1" << QString() << NONE;
}

void TestDefaultApps::windows_open_command()
{
    QFETCH(QString, command);
    QFETCH(QString, existing_file);
    QFETCH(std::optional<QString>, expected);
    SimulatedSystem system(Platform::Windows);
    system.set_environment("ProgramFiles", "C:\\Program Files");
    system.set_environment("SystemRoot", "C:\\Windows");
    if (!existing_file.isEmpty())
        system.add_file(existing_file);
    system.set_registry(RegistryRoot::ClassesRoot, ".mp3", {}, "Player.Mp3");
    system.set_registry(RegistryRoot::ClassesRoot, "Player.Mp3\\shell\\open\\command", {}, command);
    QCOMPARE(_get_windows_default_app_for_ext(".mp3"), expected);
}

void TestDefaultApps::windows_user_choice_wins_over_classes_root()
{
    SimulatedSystem system(Platform::Windows);
    system.add_file("C:\\Apps\\vlc.exe");
    system.add_file("C:\\Apps\\wmplayer.exe");
    system.set_registry(RegistryRoot::ClassesRoot, ".mp3", {}, "WMP.Mp3");
    system.set_registry(RegistryRoot::ClassesRoot, "WMP.Mp3\\shell\\open\\command", {},
                        "C:\\Apps\\wmplayer.exe /play %1");
    system.set_registry(RegistryRoot::ClassesRoot, "VLC.mp3\\shell\\open\\command", {},
                        "\"C:\\Apps\\vlc.exe\" \"%1\"");
    QCOMPARE(_get_windows_default_app_for_ext(".mp3"), std::optional<QString>("wmplayer.exe"));

    system.set_registry(
        RegistryRoot::CurrentUser,
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.mp3\\UserChoice",
        "ProgId", "VLC.mp3");
    QCOMPARE(_get_windows_default_app_for_ext(".mp3"), std::optional<QString>("vlc.exe"));
    QCOMPARE(_get_windows_default_app_for_ext(".flac"), NONE);

    SimulatedSystem mac(Platform::MacOS);
    QCOMPARE(_get_windows_default_app_for_ext(".mp3"), NONE);
}

void TestDefaultApps::handler_from_defaults_output_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("bundle_id");

    // The list writes the extension without its dot; the dot matches the blank before it.
    QTest::newRow("handler right after the extension") << ".pdf"
                                                       << "com.adobe.reader";
    QTest::newRow("extension not listed") << ".flac"
                                          << "";
    // Only the two lines after the extension's line are looked at.
    QTest::newRow("handler too far below") << ".mkv"
                                           << "";
    QTest::newRow("other letter case") << ".PDF"
                                       << "";
}

void TestDefaultApps::handler_from_defaults_output()
{
    QFETCH(QString, ext);
    QFETCH(QString, bundle_id);
    QCOMPARE(_handler_bundle_id_from_defaults(LAUNCH_SERVICES_HANDLERS, ext), bundle_id);
}

void TestDefaultApps::macos_registered_application_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("defaults_available");
    QTest::addColumn<int>("osascript_exit");
    QTest::addColumn<QString>("osascript_output");
    QTest::addColumn<std::optional<QString>>("expected");

    QTest::newRow("registered handler") << ".pdf" << true << 0 << "Adobe Acrobat Reader.app\n"
                                        << std::optional<QString>("Adobe Acrobat Reader");
    QTest::newRow("no handler: built-in entry")
        << ".gp5" << true << 0 << "unused" << std::optional<QString>("Guitar Pro 8");
    QTest::newRow("no handler, no built-in entry") << ".flac2" << true << 0 << "unused" << NONE;
    QTest::newRow("Finder lookup fails")
        << ".pdf" << true << 1 << "" << std::optional<QString>("Preview");
    QTest::newRow("Finder answers nothing") << ".pdf" << true << 0 << "  \n"
                                            << std::optional<QString>("Preview");
    QTest::newRow("defaults missing")
        << ".pdf" << false << 0 << "unused" << std::optional<QString>("Preview");
}

void TestDefaultApps::macos_registered_application()
{
    QFETCH(QString, ext);
    QFETCH(bool, defaults_available);
    QFETCH(int, osascript_exit);
    QFETCH(QString, osascript_output);
    QFETCH(std::optional<QString>, expected);

    SimulatedSystem system(Platform::MacOS);
    if (defaults_available) {
        system.set_command("defaults", [](const QStringList&) {
            return SimulatedSystem::exited(0, LAUNCH_SERVICES_HANDLERS);
        });
    }
    QStringList scripts;
    system.set_command("osascript", [&](const QStringList& arguments) {
        scripts << arguments.value(1);
        return SimulatedSystem::exited(osascript_exit, osascript_output);
    });

    QCOMPARE(get_default_app_for_extension(ext), expected);
    if (defaults_available) {
        const QStringList expected_arguments = {
            "read", "com.apple.LaunchServices/com.apple.launchservices.secure", "LSHandlers"};
        QCOMPARE(system.commands_run.front().program, QString("defaults"));
        QCOMPARE(system.commands_run.front().arguments, expected_arguments);
    }
    if (!scripts.isEmpty()) {
        QCOMPARE(scripts, QStringList{"tell application \"Finder\" to get name of application "
                                      "file id \"com.adobe.reader\""});
    }

    SimulatedSystem windows(Platform::Windows);
    QCOMPARE(get_default_app_for_extension(ext), NONE);
    QVERIFY(windows.commands_run.empty());
}

void TestDefaultApps::scan_of_web_links_only_finds_nothing()
{
    SimulatedSystem system(Platform::Windows);
    test::TemporaryStore library;
    library->add_asset("Lesson", "https://example.com/lesson.pdf");
    library->add_asset("Backing track", "www.example.com/track.mp3");
    test::LogCapture console;

    QCOMPARE(scan_library_for_apps(library.store()), AppMapping());
    QCOMPARE(console.messages("print"),
             QStringList({"Scanning library for file types and default apps...",
                          "Found 0 file type(s) with default apps"}));
}

void TestDefaultApps::scan_reports_each_extension()
{
    SimulatedSystem system(Platform::Windows);
    system.add_file("C:\\Apps\\SumatraPDF.exe");
    system.set_registry(RegistryRoot::ClassesRoot, ".pdf", {}, "Sumatra.pdf");
    system.set_registry(RegistryRoot::ClassesRoot, "Sumatra.pdf\\shell\\open\\command", {},
                        "\"C:\\Apps\\SumatraPDF.exe\" \"%1\"");
    test::TemporaryStore library;
    library->add_assets({"/music/Etude.PDF", "/music/riff.gp5", "/music/notes.mscz",
                         "/music/README", "/music/b.pdf"});
    library->add_asset("Lesson", "https://example.com/x.key");
    test::LogCapture console;

    const AppMapping expected = {
        {".gp5", "GuitarPro.exe"}, {".mscz", NONE}, {".pdf", "SumatraPDF.exe"}};
    QCOMPARE(scan_library_for_apps(library.store()), expected);
    QCOMPARE(
        console.messages("print"),
        QStringList({"Scanning library for file types and default apps...",
                     "  .gp5 → GuitarPro.exe", "  .mscz → (no default app detected)",
                     "  .pdf → SumatraPDF.exe", "⚠️  Could not detect default apps for: .mscz",
                     "   You can set these manually in Preferences",
                     "Found 2 file type(s) with default apps"}));
}

void TestDefaultApps::linux_asks_the_desktop_for_defaults()
{
    QTemporaryDir dir;
    const auto write_file = [&](const QString& name, const QByteArray& content) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write_file("data/applications/org.example.Viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Score Viewer\nExec=viewer %f\n"
               "MimeType=application/pdf;application/x-guitar-pro;\n");
    write_file("config/mimeapps.list", "[Default Applications]\n"
                                       "application/pdf=org.example.Viewer.desktop\n"
                                       "application/x-guitar-pro=org.example.Viewer.desktop\n");
    SimulatedSystem system(Platform::Other);
    system.set_environment("XDG_DATA_HOME", dir.filePath("data"));
    system.set_environment("XDG_DATA_DIRS", dir.filePath("none"));
    system.set_environment("XDG_CONFIG_HOME", dir.filePath("config"));
    system.set_environment("XDG_CONFIG_DIRS", dir.filePath("none"));
    const std::optional<QString> viewer("org.example.Viewer.desktop");

    QCOMPARE(get_default_app_for_extension(".pdf"), viewer);
    QCOMPARE(get_default_app_for_file("/a/Score.PDF"), viewer);
    // The Windows table means nothing here: no default, no application.
    QCOMPARE(get_default_app_for_file("/a/notes.rtf"), NONE);

    test::TemporaryStore library;
    library->add_assets({"/music/riff.gp5", "/music/notes.rtf", "/music/Etude.pdf"});
    test::LogCapture console;
    const AppMapping expected = {{".gp5", viewer}, {".pdf", viewer}, {".rtf", NONE}};
    QCOMPARE(scan_library_for_apps(library.store()), expected);
    QCOMPARE(console.messages("print"),
             QStringList({"Scanning library for file types and default apps...",
                          "  .gp5 → Score Viewer (org.example.Viewer.desktop)",
                          "  .pdf → Score Viewer (org.example.Viewer.desktop)",
                          "  .rtf → (no default app detected)",
                          "⚠️  Could not detect default apps for: .rtf",
                          "   You can set these manually in Preferences",
                          "Found 2 file type(s) with default apps"}));
}

void TestDefaultApps::new_extensions_are_lower_case_files_only()
{
    SimulatedSystem system(Platform::Other);
    test::TemporaryStore library;
    library->add_assets(
        {"/music/Song.MP3", "/music/score.pdf", "/music/README", "/music/Take.Flac"});
    library->add_asset("Lesson", "https://example.com/video.mp4");
    library->add_asset("Tabs", "www.example.com/tab.gp5");

    const AppMapping known = {{".pdf", "Preview"}, {".flac", NONE}};
    QCOMPARE(get_new_extensions(library.store(), known), std::set<QString>{".mp3"});
}

void TestDefaultApps::unreadable_library_gives_empty_results()
{
    SimulatedSystem system(Platform::Other);
    test::TemporaryStore library;
    library->add_assets({"/music/a.pdf"});
    library->reset_connections();
    {
        SQLite::Database db(library.path().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("ALTER TABLE assets RENAME TO assets_gone");
    }
    test::LogCapture console;

    QCOMPARE(scan_library_for_apps(library.store()), AppMapping());
    QCOMPARE(get_new_extensions(library.store(), {}), std::set<QString>());
    QCOMPARE(console.messages("print").size(), 3);
    QVERIFY(console.messages("print")[1].startsWith("Error scanning library: "));
    QVERIFY(console.messages("print")[1].contains("assets"));
    QVERIFY(console.messages("print")[2].startsWith("Error detecting new extensions: "));
}

KORVANE_TEST_MAIN(TestDefaultApps)
#include "tst_default_apps.moc"
