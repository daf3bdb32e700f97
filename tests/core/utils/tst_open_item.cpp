// Opening library paths on each platform against a simulated system (with real desktop entries
// on Linux), and finding Windows executables by name.

#include "core/utils/open_item.h"
#include "core/utils/paths.h"
#include "support/simulated_system.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

using namespace korvane;
using korvane::test::SimulatedSystem;

// Runs open_in_default_app and _find_exe_on_windows against a SimulatedSystem and checks both the
// returned value and the calls that system recorded. A slot ending in _data fills a table, and its
// partner fetches one row at a time, sets up a new system from it, makes the call and compares.
// The system is not passed to the functions under test, so it has to be constructed and filled
// before the call and stay in scope through the checks. Platform and std::optional<QString> are
// declared as metatypes because they serve as column types in these tables.
Q_DECLARE_METATYPE(korvane::Platform)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A typed empty optional, because a row value must have exactly the type of its column; a bare
// std::nullopt would have a different type.
const std::optional<QString> NONE;
// The path is absolute, so the launcher rows can expect it back unchanged, and its .mp3 ending is
// what windows_open registers a default program for.
const QString SONG = QStringLiteral("/music/song.mp3");

} // namespace

// Qt Test pairs a slot with its table by name, so a test and its _data slot must be renamed
// together or QFETCH finds no row. The class uses Q_OBJECT inside a .cpp file, which is why the
// moc output is included at the end, after the full declaration.
class TestOpenItem : public QObject {
    Q_OBJECT

private slots:
    void find_windows_executable_data();
    void find_windows_executable();
    void web_links_go_to_the_browser_data();
    void web_links_go_to_the_browser();
    void launcher_on_macos_and_linux_data();
    void launcher_on_macos_and_linux();
    void missing_launcher_reaches_the_caller();
    void windows_open_data();
    void windows_open();
    void linux_named_application_data();
    void linux_named_application();
};

// An entry in the files column is a plain path for an ordinary file, or has the prefix PATH: for a
// program on the search path or UNREADABLE: for a folder that cannot be listed. The test slot
// decodes these prefixes.
void TestOpenItem::find_windows_executable_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QString>("exe_name");
    QTest::addColumn<std::optional<QString>>("expected");

    const QStringList program_files = {"PROGRAMFILES=C:\\Program Files"};
    // The folders a, b, c and d make four levels, the deepest that is still searched. The file is
    // stored as Tool.exe but asked for as tool.exe: case is ignored in the match, and the result
    // carries the spelling that was asked for.
    QTest::newRow("four levels below the root")
        << QStringList{"C:\\Program Files\\a\\b\\c\\d\\Tool.exe"} << program_files << "tool.exe"
        << std::optional<QString>("C:\\Program Files\\a\\b\\c\\d\\tool.exe");
    // One more folder, e, puts the file past the depth limit, so the result is empty although the
    // file exists.
    QTest::newRow("five levels below the root")
        << QStringList{"C:\\Program Files\\a\\b\\c\\d\\e\\tool.exe"} << program_files << "tool.exe"
        << NONE;
    // Both copies could be found; the one on the search path wins over the one in the program
    // folder.
    QTest::newRow("search path first")
        << QStringList{"C:\\Program Files\\VLC\\vlc.exe", "PATH:C:\\Bin\\vlc.exe"} << program_files
        << "vlc.exe" << std::optional<QString>("C:\\Bin\\vlc.exe");
    // Files and variables both list the LOCALAPPDATA copy first, yet the PROGRAMFILES(X86) copy is
    // expected. The order of folders therefore belongs to the search and not to the way the row is
    // written.
    QTest::newRow("program folders in order")
        << QStringList{"C:\\Local\\Tool\\tool.exe", "C:\\X86\\Tool\\tool.exe"}
        << QStringList{"LOCALAPPDATA=C:\\Local", "PROGRAMFILES(X86)=C:\\X86"} << "tool.exe"
        << std::optional<QString>("C:\\X86\\Tool\\tool.exe");
    // The locked folder holds a matching file too. The search has to skip it and go on to Open,
    // neither failing nor returning a file it could not list.
    QTest::newRow("unreadable folder passed over")
        << QStringList{"C:\\Program Files\\Locked\\tool.exe",
                       "UNREADABLE:C:\\Program Files\\Locked", "C:\\Program Files\\Open\\tool.exe"}
        << program_files << "tool.exe"
        << std::optional<QString>("C:\\Program Files\\Open\\tool.exe");
    // The file lies in the usual place, but without the variable there is no root to search: no
    // default such as C:\Program Files is assumed.
    QTest::newRow("no program folder set")
        << QStringList{"C:\\Program Files\\Tool\\tool.exe"} << QStringList() << "tool.exe" << NONE;
    // Outer spaces and capitals are dropped before the alias lookup, so "  VLC Media Player "
    // leads to vlc.exe.
    QTest::newRow("display name through its aliases")
        << QStringList{"PATH:C:\\VLC\\vlc.exe"} << program_files << "  VLC Media Player "
        << std::optional<QString>("C:\\VLC\\vlc.exe");
    // Only AcroRd64.exe is present, so an alias that matches nothing must not end the lookup. The
    // result is spelled as the alias, not as the display name.
    QTest::newRow("later alias found")
        << QStringList{"C:\\Program Files\\Adobe\\AcroRd64.exe"} << program_files
        << "adobe acrobat reader dc"
        << std::optional<QString>("C:\\Program Files\\Adobe\\AcroRd64.exe");
    // A file called exactly Sibelius exists, without .exe. It must not be returned, since a
    // display name is only a key to executable names.
    QTest::newRow("display name never searched as a file")
        << QStringList{"C:\\Program Files\\Sibelius\\Sibelius"} << program_files << "Sibelius"
        << NONE;
}

void TestOpenItem::find_windows_executable()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, environment);
    QFETCH(QString, exe_name);
    QFETCH(std::optional<QString>, expected);

    SimulatedSystem system(Platform::Windows);
    // The second section runs from the first "=" to the end, so a value containing "=" would stay
    // whole. "PROGRAMFILES(X86)=C:\X86" splits into PROGRAMFILES(X86) and C:\X86.
    for (const QString& variable : environment)
        system.set_environment(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    for (const QString& file : files) {
        // The numbers 5 and 11 are the lengths of the prefixes. "PATH:C:\Bin\vlc.exe" is
        // registered under its last section, vlc.exe, with the location C:\Bin\vlc.exe. A plain
        // path begins with a drive letter and so matches neither prefix.
        if (file.startsWith("PATH:"))
            system.put_on_search_path(file.section(u'\\', -1), file.mid(5));
        else if (file.startsWith("UNREADABLE:"))
            system.make_unreadable(file.mid(11));
        else
            system.add_file(file);
    }
    QCOMPARE(_find_exe_on_windows(exe_name), expected);
}

void TestOpenItem::web_links_go_to_the_browser_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("link");

    // The space and the "&" must reach the browser as they are, with no encoding or quoting added.
    QTest::newRow("https on Linux") << Platform::Other << "https://example.com/a b?q=1&r=2";
    QTest::newRow("www without scheme on macOS") << Platform::MacOS << "www.example.com/lesson";
    QTest::newRow("http on Windows") << Platform::Windows << "http://example.com/x.pdf";
}

void TestOpenItem::web_links_go_to_the_browser()
{
    QFETCH(Platform, platform);
    QFETCH(QString, link);
    SimulatedSystem system(platform);

    // An application is named on purpose: for a web link it has to be ignored, on Windows as well.
    const OpenResult result = open_in_default_app(link, QStringLiteral("vlc.exe"));
    QVERIFY(result.success);
    QCOMPARE(result.error, NONE);
    QCOMPARE(system.opened_links, QStringList{link});
    // The three empty records show that the link took the browser route alone, with no launcher
    // command, started program or shell open beside it.
    QVERIFY(system.commands_run.empty());
    QVERIFY(system.started.empty());
    QVERIFY(system.shell_opened.isEmpty());
}

// The expected command holds the program first and its arguments after it. The columns
// still_running, exit_code and standard_error describe how the simulated launcher behaves.
void TestOpenItem::launcher_on_macos_and_linux_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QString>>("app_name");
    QTest::addColumn<bool>("still_running");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("standard_error");
    QTest::addColumn<QStringList>("expected_command");
    QTest::addColumn<std::optional<QString>>("expected_error");

    // Wraps a literal in the optional type of the columns. It serves for application names and for
    // expected error texts alike.
    const auto app = [](const char* name) {
        return std::optional<QString>(name);
    };
    // "open -a" gets the bundle name, so ".app" is appended to VLC; the next row shows that it is
    // not appended twice.
    QTest::newRow("macOS, named application")
        << Platform::MacOS << SONG << app("VLC") << false << 0 << ""
        << QStringList{"open", "-a", "VLC.app", SONG} << NONE;
    QTest::newRow("macOS, bundle name kept")
        << Platform::MacOS << SONG << app("VLC.app") << false << 0 << ""
        << QStringList{"open", "-a", "VLC.app", SONG} << NONE;
    QTest::newRow("macOS, system default")
        << Platform::MacOS << SONG << NONE << false << 0 << "" << QStringList{"open", SONG} << NONE;
    // The expected path depends on the working directory, so it is computed with make_absolute,
    // which has its own test in tst_paths_and_kinds.cpp.
    QTest::newRow("macOS, relative path made absolute")
        << Platform::MacOS << "notes.pdf" << NONE << false << 0 << ""
        << QStringList{"open", make_absolute("notes.pdf")} << NONE;
    // The launcher's error output becomes the error text, with the final newline trimmed.
    QTest::newRow("macOS, missing file")
        << Platform::MacOS << "/music/gone.pdf" << app("Preview") << false << 1
        << "The file /music/gone.pdf does not exist.\n"
        << QStringList{"open", "-a", "Preview.app", "/music/gone.pdf"}
        << app("The file /music/gone.pdf does not exist.");
    // Error output of blanks alone counts as silence, so a fallback text is used. It names the
    // application as the caller gave it, VLC and not VLC.app.
    QTest::newRow("macOS, silent failure with application")
        << Platform::MacOS << SONG << app("VLC") << false << 1 << " "
        << QStringList{"open", "-a", "VLC.app", SONG} << app("Failed to open with VLC");
    QTest::newRow("macOS, silent failure")
        << Platform::MacOS << SONG << NONE << false << 1 << "" << QStringList{"open", SONG}
        << app("Failed to open file");
    // A name that matches no desktop entry is no error on Linux: the file goes to xdg-open and the
    // name is dropped.
    QTest::newRow("Linux, name that is no desktop entry")
        << Platform::Other << SONG << app("vlc.exe") << false << 0 << ""
        << QStringList{"xdg-open", SONG} << NONE;
    QTest::newRow("Linux, error output")
        << Platform::Other << SONG << NONE << false << 2 << "xdg-open: file does not exist\n"
        << QStringList{"xdg-open", SONG} << app("xdg-open: file does not exist");
    QTest::newRow("Linux, silent failure")
        << Platform::Other << SONG << NONE << false << 4 << "" << QStringList{"xdg-open", SONG}
        << app("Failed to open file");
    // A launcher that has not exited yet counts as success, because xdg-open may stay alive as
    // long as the application it runs. The exit code in this row is not used.
    QTest::newRow("Linux, application still in the foreground")
        << Platform::Other << SONG << NONE << true << 0 << "" << QStringList{"xdg-open", SONG}
        << NONE;
}

void TestOpenItem::launcher_on_macos_and_linux()
{
    QFETCH(Platform, platform);
    QFETCH(QString, path);
    QFETCH(std::optional<QString>, app_name);
    QFETCH(bool, still_running);
    QFETCH(int, exit_code);
    QFETCH(QString, standard_error);
    QFETCH(QStringList, expected_command);
    QFETCH(std::optional<QString>, expected_error);

    SimulatedSystem system(platform);
    // The handler is registered only under the expected program, so calling another launcher would
    // find no command. It captures the fetched values by reference, which holds because they live
    // until the end of this slot.
    system.set_command(expected_command.front(), [&](const QStringList&) {
        // A default CommandOutcome stands for a command that is still running; one that has ended
        // is built by exited().
        return still_running ? CommandOutcome{}
                             : SimulatedSystem::exited(exit_code, {}, standard_error);
    });

    const OpenResult result = open_in_default_app(path, app_name);
    // Success and error must agree: a result succeeds exactly when it carries no error.
    QCOMPARE(result.success, !expected_error);
    QCOMPARE(result.error, expected_error);
    // The size is checked first because a failed QCOMPARE leaves the slot, so front() is never
    // called on an empty list.
    QCOMPARE(system.commands_run.size(), 1u);
    QCOMPARE(system.commands_run.front().program, expected_command.front());
    QCOMPARE(system.commands_run.front().arguments, expected_command.mid(1));
}

// No command is registered here, so neither open nor xdg-open can be run. That must escape as a
// SystemCallError, unlike a launcher that runs and fails, which yields an OpenResult with an error
// text.
void TestOpenItem::missing_launcher_reaches_the_caller()
{
    for (const Platform platform : {Platform::MacOS, Platform::Other}) {
        SimulatedSystem system(platform);
        QVERIFY_THROWS_EXCEPTION(SystemCallError, open_in_default_app(SONG));
    }
}

// The expected action is "shell" when Windows is to choose the program, and otherwise the full
// path of the program to be started directly. All rows open SONG.
void TestOpenItem::windows_open_data()
{
    QTest::addColumn<std::optional<QString>>("app_name");
    QTest::addColumn<QString>("registered_command"); // the .mp3 open command, if any
    QTest::addColumn<QString>("failure");            // the system's error, if any
    QTest::addColumn<QString>("expected_action");    // "shell" or the started program
    QTest::addColumn<std::optional<QString>>("expected_error");

    const auto text = [](const char* value) {
        return std::optional<QString>(value);
    };
    QTest::newRow("system default") << NONE << ""
                                    << ""
                                    << "shell" << NONE;
    QTest::newRow("display name found") << text("vlc media player") << ""
                                        << ""
                                        << "C:\\VLC\\vlc.exe" << NONE;
    // The registered command differs from the found path in quotes, capitals and the "%1"
    // argument, yet means the same program. As it is already the default, the shell opens the
    // file.
    QTest::newRow("found executable is the registered default")
        << text("vlc.exe") << "\"C:\\VLC\\VLC.EXE\" \"%1\""
        << ""
        << "shell" << NONE;
    // The default is another program, so the requested one must be started directly. This command
    // has no quotes, so the program has to be read from that form too.
    QTest::newRow("another registered default") << text("vlc.exe") << "C:\\Apps\\wmplayer.exe %1"
                                                << ""
                                                << "C:\\VLC\\vlc.exe" << NONE;
    // A display name with no known executable falls back to the system default without reporting
    // an error, and so does an executable that is not found.
    QTest::newRow("display name without alias") << text("Sibelius Ultimate") << ""
                                                << ""
                                                << "shell" << NONE;
    QTest::newRow("executable not found") << text("foobar2000.exe") << ""
                                          << ""
                                          << "shell" << NONE;
    // The path was never added to the simulated system, so it is started without being looked up.
    // The registered default has the same file name in another folder and must not count as the
    // same program.
    QTest::newRow("absolute path started as given")
        << text("D:\\Portable\\vlc.exe") << "\"C:\\VLC\\vlc.exe\" \"%1\""
        << ""
        << "D:\\Portable\\vlc.exe" << NONE;
    QTest::newRow("start fails") << text("vlc.exe") << ""
                                 << "Access is denied."
                                 << "C:\\VLC\\vlc.exe" << text("Access is denied.");
    // With no application named, the failure comes from the shell open, and its text is returned
    // unchanged.
    QTest::newRow("shell open fails")
        << NONE << ""
        << "No application is associated with the specified file."
        << "shell" << text("No application is associated with the specified file.");
}

void TestOpenItem::windows_open()
{
    QFETCH(std::optional<QString>, app_name);
    QFETCH(QString, registered_command);
    QFETCH(QString, failure);
    QFETCH(QString, expected_action);
    QFETCH(std::optional<QString>, expected_error);

    SimulatedSystem system(Platform::Windows);
    // One VLC and one other player are installed for all rows, so the rows differ only in the name
    // asked for, the registration and the failure.
    system.put_on_search_path("vlc.exe", "C:\\VLC\\vlc.exe");
    system.add_file("C:\\VLC\\vlc.exe");
    system.add_file("C:\\Apps\\wmplayer.exe");
    // Windows finds the command in two steps: .mp3 leads to Media.mp3, and the open command is
    // stored below that key. An empty column leaves out both, which means no registered default.
    if (!registered_command.isEmpty()) {
        system.set_registry(RegistryRoot::ClassesRoot, ".mp3", {}, "Media.mp3");
        system.set_registry(RegistryRoot::ClassesRoot, "Media.mp3\\shell\\open\\command", {},
                            registered_command);
    }
    if (!failure.isEmpty()) {
        // The failure is set on the route the row expects; set on the other one, it would never be
        // met.
        if (expected_action == "shell")
            system.fail_shell_open(failure);
        else
            system.fail_start(failure);
    }

    const OpenResult result = open_in_default_app(SONG, app_name);
    QCOMPARE(result.success, !expected_error);
    QCOMPARE(result.error, expected_error);
    // For a failed open only the result is checked, as the records below describe opens that
    // worked.
    if (expected_error)
        return;
    // Each branch also checks that the other route stayed unused, so a file opened twice would be
    // noticed.
    if (expected_action == "shell") {
        QCOMPARE(system.shell_opened, QStringList{SONG});
        QVERIFY(system.started.empty());
    } else {
        QVERIFY(system.shell_opened.isEmpty());
        QCOMPARE(system.started.size(), 1u);
        QCOMPARE(system.started.front().program, expected_action);
        QCOMPARE(system.started.front().arguments, QStringList{SONG});
    }
}

void TestOpenItem::linux_named_application_data()
{
    QTest::addColumn<QString>("app_name");
    QTest::addColumn<QString>("failure"); // the system's error on starting, if any
    QTest::addColumn<QStringList>("expected_start");
    QTest::addColumn<std::optional<QString>>("expected_error");

    // Spaces, double quotes and an apostrophe in the name reveal any splitting or quoting of the
    // path after it has been put into the command.
    const QString path = QStringLiteral("/music/My \"Best\" Song's.pdf");
    const QString url = QStringLiteral("file:///music/My%20%22Best%22%20Song's.pdf");
    // The code %f becomes the plain path as a single argument. The quoted program name in the
    // entry stays one word despite the space in "Score Viewer".
    QTest::newRow("file code") << "viewer.desktop"
                               << "" << QStringList{"/opt/Score Viewer/viewer", "--page", path}
                               << NONE;
    // The code %U takes a URL: spaces turn into %20 and double quotes into %22, while the
    // apostrophe stays.
    QTest::newRow("URL list code") << "browser.desktop"
                                   << "" << QStringList{"browser", "--new-window", url} << NONE;
    QTest::newRow("start fails") << "viewer.desktop"
                                 << "viewer: No such file or directory" << QStringList()
                                 << std::optional<QString>("viewer: No such file or directory");
    // The error quotes the command as written in the entry, with %f not yet replaced. Nothing is
    // started, and the file is not passed to xdg-open instead.
    QTest::newRow("broken command line")
        << "broken.desktop"
        << "" << QStringList()
        << std::optional<QString>(
               "The command of broken.desktop has an unclosed quote: broken \"%f");
    QTest::newRow("entry not installed: xdg-open") << "gone.desktop"
                                                   << "" << QStringList() << NONE;
}

void TestOpenItem::linux_named_application()
{
    QFETCH(QString, app_name);
    QFETCH(QString, failure);
    QFETCH(QStringList, expected_start);
    QFETCH(std::optional<QString>, expected_error);

    QTemporaryDir dir;
    // Writes a minimal desktop entry into the applications folder, where entries are looked up
    // below a data directory. The file closes when the lambda ends, so its content is on disk
    // before the lookup.
    const auto write_entry = [&](const QString& id, const QString& exec) {
        QDir().mkpath(dir.filePath("applications"));
        QFile file(dir.filePath("applications/" + id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("[Desktop Entry]\nType=Application\nName=Any\nExec=" + exec + "\n").toUtf8());
    };
    write_entry("viewer.desktop", R"("/opt/Score Viewer/viewer" --page %f)");
    write_entry("browser.desktop", "browser --new-window %U");
    write_entry("broken.desktop", R"(broken "%f)");
    SimulatedSystem system(Platform::Other);
    // The lookup is kept to the temporary folder. XDG_DATA_DIRS names a folder that does not exist
    // because, left unset, it stands for the system's own data folders, whose entries could then
    // affect the result.
    system.set_environment("XDG_DATA_HOME", dir.path());
    system.set_environment("XDG_DATA_DIRS", dir.filePath("none"));
    // xdg-open would work in all rows, so an unwanted fallback shows up as a recorded command and
    // not as an exception.
    system.set_command("xdg-open", [](const QStringList&) { return SimulatedSystem::exited(0); });
    if (!failure.isEmpty())
        system.fail_start(failure);
    // An arbitrary process number that is easy to recognise in the result.
    system.set_next_start_pid(4242);

    const QString path = QStringLiteral("/music/My \"Best\" Song's.pdf");
    const OpenResult result = open_in_default_app(path, app_name);
    QCOMPARE(result.error, expected_error);
    QCOMPARE(result.success, !expected_error);
    // Only a start of the program's own knows the process; xdg-open hands the file on.
    QCOMPARE(result.pid, expected_start.isEmpty() ? std::nullopt : std::optional<qint64>(4242));
    // An empty expected_start covers two cases, a failed start or command and the hand-over to
    // xdg-open; in both, no program may be recorded as started.
    if (!expected_start.isEmpty()) {
        QCOMPARE(system.started.size(), 1u);
        QCOMPARE(system.started.front().program, expected_start.front());
        QCOMPARE(system.started.front().arguments, expected_start.mid(1));
    } else {
        QVERIFY(system.started.empty());
    }
    // Only the entry that is not installed may reach xdg-open. The launcher gets the plain path,
    // not a file URL.
    const bool launcher = app_name == u"gone.desktop";
    QCOMPARE(system.commands_run.size(), launcher ? 1u : 0u);
    if (launcher)
        QCOMPARE(system.commands_run.front().arguments, QStringList{path});
}

KORVANE_TEST_MAIN(TestOpenItem)
#include "tst_open_item.moc"
