// The window manager on a simulated Windows desktop, through the window system as the program
// builds it: which windows count, what is recorded of each (monitor and DPI included), how saved
// windows meet live ones, putting them back, which process an application is, closing politely and
// then firmly, browsers, and minimising the others at start-up.

#include "saved_window.h"
#include "support/remembered_identities.h"
#include "support/simulated_desktop.h"
#include "support/simulated_system.h"
#include "support/simulated_time.h"
#include "support/test_environment.h"
#include "window_management/app_identity_resolver.h"
#include "window_management/desktop_window_manager.h"
#include "window_management/window_matching.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace korvane;
using korvane::test::saved_record;
using korvane::test::total;
using platform::ShowState;
using test::SimulatedDesktop;
using OnClose = SimulatedDesktop::OnClose;
using Handles = std::vector<platform::WindowId>;

Q_DECLARE_METATYPE(platform::Rect)
Q_DECLARE_METATYPE(std::optional<platform::Rect>)
Q_DECLARE_METATYPE(ShowState)
Q_DECLARE_METATYPE(OnClose)
Q_DECLARE_METATYPE(EdgeRect)
Q_DECLARE_METATYPE(WindowRecord)

namespace {

const platform::Rect WINDOW{100, 100, 900, 700};
// Where Windows reports a minimised window.
const EdgeRect MINIMIZED{-32000, -32000, -31840, -31972};
// A second monitor right of the first, at 150 %.
const platform::Rect SECOND{1920, 0, 4480, 1440};
const platform::Rect SECOND_WORK{1920, 0, 4480, 1400};

EdgeRect edges(const platform::Rect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// A Windows desktop of two monitors with the manager over it.
struct WindowsDesktop {
    WindowsDesktop() { desktop.add_monitor("\\\\.\\DISPLAY2", SECOND, SECOND_WORK, 144); }

    // A running process of that name, installed under C:\Apps, with one window.
    platform::WindowId open(const QString& process, const QString& title,
                            const platform::Rect& normal = WINDOW,
                            ShowState state = ShowState::Normal, const QString& class_name = {})
    {
        const platform::ProcessId pid =
            desktop.add_process(process, OnClose::Closes, Seconds{0}, "C:\\Apps\\" + process);
        return desktop.add_window(pid, title, normal, state, class_name);
    }

    // What the manager records of every window it counts, top of the z-order first.
    std::vector<WindowRecord> listed() { return manager.capture_snapshot(QStringList()); }

    std::optional<WindowRecord> listed(const QString& title)
    {
        for (const WindowRecord& record : listed()) {
            if (record.title == title)
                return record;
        }
        return std::nullopt;
    }

    test::SimulatedSystem system{Platform::Windows};
    test::SimulatedClock clock;
    test::SimulatedWaiter waiter{clock};
    SimulatedDesktop desktop{clock};
    WindowSystem bridge{desktop, desktop};
    DesktopWindowManager manager{{system, clock, waiter}, bridge};
};

} // namespace

class TestWindowsWindowManager : public QObject {
    Q_OBJECT

private slots:
    void counts_the_users_own_windows_data();
    void counts_the_users_own_windows();
    void records_where_each_window_is_data();
    void records_where_each_window_is();

    void scores_a_saved_window_against_a_live_one_data();
    void scores_a_saved_window_against_a_live_one();
    void equal_scores_go_to_the_window_on_top();
    void selective_restore_data();
    void selective_restore();
    void captured_layout_comes_back_on_its_monitors();

    void resolves_identity_data();
    void resolves_identity();

    void cleanup_asks_waits_then_ends_data();
    void cleanup_asks_waits_then_ends();
    void cleanup_reports_a_process_it_may_not_end();
    void browsers_minimised_unless_the_entry_needs_one();
    void running_apps_each_once();
    void minimising_the_others_leaves_the_shell_and_this_program();
};

void TestWindowsWindowManager::counts_the_users_own_windows_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<ShowState>("state");
    QTest::addColumn<bool>("dialog"); // owned by a window "Main" of the same process
    QTest::addColumn<bool>("own");    // one of this program's windows
    QTest::addColumn<QStringList>("listed");
    const QStringList score{"Score"};
    QTest::newRow("shown") << "Score" << ShowState::Normal << false << false << score;
    QTest::newRow("title trimmed") << "  Score\t" << ShowState::Normal << false << false << score;
    QTest::newRow("minimised: still the user's")
        << "Score" << ShowState::Minimized << false << false << score;
    QTest::newRow("maximised") << "Score" << ShowState::Maximized << false << false << score;
    QTest::newRow("hidden") << "Score" << ShowState::Hidden << false << false << QStringList();
    QTest::newRow("untitled") << "" << ShowState::Normal << false << false << QStringList();
    QTest::newRow("blank title") << " \t " << ShowState::Normal << false << false << QStringList();
    QTest::newRow("owned dialog") << "Score" << ShowState::Normal << true << false
                                  << QStringList{"Main"};
    QTest::newRow("this program's")
        << "Score" << ShowState::Normal << false << true << QStringList();
}

void TestWindowsWindowManager::counts_the_users_own_windows()
{
    QFETCH(QString, title);
    QFETCH(ShowState, state);
    QFETCH(bool, dialog);
    QFETCH(bool, own);
    QFETCH(QStringList, listed);

    WindowsDesktop windows;
    const platform::ProcessId pid =
        own ? windows.desktop.own_pid() : windows.desktop.add_process("app.exe");
    if (dialog)
        windows.desktop.add_owned_window(windows.desktop.add_window(pid, "Main", WINDOW), title);
    else
        windows.desktop.add_window(pid, title, WINDOW, state);

    QStringList titles;
    for (const WindowRecord& record : windows.listed())
        titles << record.title;
    QCOMPARE(titles, listed);
    QCOMPARE(windows.manager.get_app_windows("app.exe").size(), std::size_t(listed.size()));
}

void TestWindowsWindowManager::records_where_each_window_is_data()
{
    QTest::addColumn<platform::Rect>("normal");
    QTest::addColumn<ShowState>("state");
    QTest::addColumn<std::optional<platform::Rect>>("snapped");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("elevated");
    QTest::addColumn<QString>("show_cmd");
    QTest::addColumn<EdgeRect>("normal_rect");
    QTest::addColumn<EdgeRect>("current_rect");
    QTest::addColumn<QString>("monitor"); // "" when unknown
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("path");

    const std::optional<platform::Rect> unsnapped;
    const QString path = "C:\\Apps\\app.exe";
    const platform::Rect straddling{1800, 100, 2600, 700}; // 120 px on the first, 680 on the second
    const platform::Rect on_second{2000, 100, 2800, 700};
    QTest::newRow("normal") << WINDOW << ShowState::Normal << unsnapped << true << false << "normal"
                            << edges(WINDOW) << edges(WINDOW) << "\\\\.\\DISPLAY1" << 96 << path;
    QTest::newRow("mostly on the second monitor")
        << straddling << ShowState::Normal << unsnapped << true << false << "normal"
        << edges(straddling) << edges(straddling) << "\\\\.\\DISPLAY2" << 144 << path;
    QTest::newRow("maximised: covers the work area, keeps its normal place")
        << on_second << ShowState::Maximized << unsnapped << true << false << "maximized"
        << edges(on_second) << edges(SECOND_WORK) << "\\\\.\\DISPLAY2" << 144 << path;
    QTest::newRow("minimised: off screen, on the monitor it comes back to")
        << on_second << ShowState::Minimized << unsnapped << true << false << "minimized"
        << edges(on_second) << MINIMIZED << "\\\\.\\DISPLAY2" << 144 << path;
    QTest::newRow("snapped to the left half: normal, keeps its normal place")
        << WINDOW << ShowState::Normal << std::optional(platform::Rect{0, 0, 960, 1040}) << true
        << false << "normal" << edges(WINDOW) << EdgeRect{0, 0, 960, 1040} << "\\\\.\\DISPLAY1"
        << 96 << path;
    QTest::newRow("off every monitor: the nearest")
        << platform::Rect{5000, 100, 5400, 400} << ShowState::Normal << unsnapped << true << false
        << "normal" << EdgeRect{5000, 100, 5400, 400} << EdgeRect{5000, 100, 5400, 400}
        << "\\\\.\\DISPLAY2" << 144 << path;
    // A read that fails degrades its fields; the window still counts.
    QTest::newRow("placement unreadable")
        << WINDOW << ShowState::Maximized << unsnapped << false << false << "normal"
        << EdgeRect{0, 0, 0, 0} << EdgeRect{0, 0, 0, 0} << "" << 96 << path;
    QTest::newRow("elevated: no path")
        << WINDOW << ShowState::Normal << unsnapped << true << true << "normal" << edges(WINDOW)
        << edges(WINDOW) << "\\\\.\\DISPLAY1" << 96 << "";
}

void TestWindowsWindowManager::records_where_each_window_is()
{
    QFETCH(platform::Rect, normal);
    QFETCH(ShowState, state);
    QFETCH(std::optional<platform::Rect>, snapped);
    QFETCH(bool, readable);
    QFETCH(bool, elevated);
    QFETCH(QString, show_cmd);
    QFETCH(EdgeRect, normal_rect);
    QFETCH(EdgeRect, current_rect);
    QFETCH(QString, monitor);
    QFETCH(int, dpi);
    QFETCH(QString, path);

    WindowsDesktop windows;
    const platform::ProcessId pid =
        windows.desktop.add_process("app.exe", OnClose::Closes, Seconds{0}, "C:\\Apps\\app.exe");
    if (elevated)
        windows.desktop.elevate(pid);
    const platform::WindowId id = windows.desktop.add_window(pid, "Score", normal, state);
    if (snapped)
        windows.desktop.snap(id, *snapped);
    if (!readable)
        windows.desktop.fail_reads(id);

    const std::vector<WindowRecord> captured = windows.manager.capture_snapshot({"app.exe"});
    QCOMPARE(captured.size(), 1u);
    const WindowRecord& record = captured.front();
    QCOMPARE(record.app, "app.exe");
    QCOMPARE(record.process_path, path);
    QCOMPARE(record.show_cmd, show_cmd);
    QCOMPARE(record.normal_rect, normal_rect);
    QCOMPARE(record.current_rect, current_rect);
    QCOMPARE(QRect(record.x, record.y, record.width, record.height),
             QRect(normal_rect[0], normal_rect[1], normal_rect[2] - normal_rect[0],
                   normal_rect[3] - normal_rect[1]));
    QCOMPARE(record.monitor->device_name.value_or(QString()), monitor);
    QCOMPARE(record.dpi, dpi);
    // What is recorded is what a stored layout keeps.
    QCOMPARE(parse_window_records(window_records_to_json(captured)), captured);
}

void TestWindowsWindowManager::scores_a_saved_window_against_a_live_one_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("process");
    QTest::addColumn<QString>("class_name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("score");
    const QString path = "C:\\Apps\\vlc.exe";
    const QString title = "Song.mp3 - VLC media player";
    QTest::newRow("path, process and title") << path << "vlc.exe"
                                             << "" << title << 9;
    QTest::newRow("and class") << path << "vlc.exe"
                               << "Qt5QWindowIcon" << title << 11;
    QTest::newRow("path in other case") << "c:\\apps\\VLC.EXE"
                                        << "vlc.exe"
                                        << "" << title << 9;
    QTest::newRow("title in other case, spaced") << ""
                                                 << "VLC"
                                                 << ""
                                                 << "  song.mp3 - vlc media player " << 5;
    QTest::newRow("process alone") << ""
                                   << "vlc"
                                   << ""
                                   << "" << 2;
    QTest::newRow("class alone") << ""
                                 << ""
                                 << "Qt5QWindowIcon"
                                 << "" << 2;
    QTest::newRow("another process's title inside: no match") << ""
                                                              << "mpv.exe"
                                                              << ""
                                                              << "Song.mp3" << 1;
    QTest::newRow("nothing alike") << ""
                                   << "mpv.exe"
                                   << ""
                                   << "Clip" << 0;
}

void TestWindowsWindowManager::scores_a_saved_window_against_a_live_one()
{
    QFETCH(QString, path);
    QFETCH(QString, process);
    QFETCH(QString, class_name);
    QFETCH(QString, title);
    QFETCH(int, score);

    WindowsDesktop windows;
    const platform::WindowId vlc = windows.open("vlc.exe", "Song.mp3 - VLC media player", WINDOW,
                                                ShowState::Normal, "Qt5QWindowIcon");
    WindowRecord saved = saved_record(process, title, {10, 10, 410, 310});
    saved.process_path = path;
    saved.class_name = class_name;

    QCOMPARE(score_window_match(saved, *windows.listed("Song.mp3 - VLC media player")), score);
    const RestoreResult result = windows.manager.restore_snapshot({saved}, true, {});
    QCOMPARE(result.restored, score >= 2 ? 1 : 0);
    QCOMPARE(windows.desktop.placements.size(), score >= 2 ? 1u : 0u);
    if (score >= 2)
        QCOMPARE(windows.desktop.placements.front().id, vlc);
}

void TestWindowsWindowManager::equal_scores_go_to_the_window_on_top()
{
    WindowsDesktop windows;
    const platform::WindowId first = windows.open("vlc.exe", "Song");
    const platform::WindowId second = windows.open("vlc.exe", "Song");
    const std::vector<WindowRecord> saved = {saved_record("vlc.exe", "Song", {10, 10, 410, 310})};

    windows.manager.restore_snapshot(saved, true, {});
    QCOMPARE(windows.desktop.placements.back().id, second);
    windows.desktop.activate(first);
    windows.manager.restore_snapshot(saved, true, {});
    QCOMPARE(windows.desktop.placements.back().id, first);
}

void TestWindowsWindowManager::selective_restore_data()
{
    QTest::addColumn<platform::Rect>("live");
    QTest::addColumn<ShowState>("live_state");
    QTest::addColumn<WindowRecord>("saved");
    QTest::addColumn<bool>("moved"); // else skipped
    QTest::addColumn<QString>("show_cmd");
    QTest::addColumn<EdgeRect>("normal_rect");
    QTest::addColumn<EdgeRect>("current_rect");

    const platform::Rect place{100, 100, 500, 400};
    const WindowRecord normal = saved_record("vlc.exe", "Song", edges(place));
    QTest::newRow("in place") << place << ShowState::Normal << normal << false << "normal"
                              << edges(place) << edges(place);
    const platform::Rect near{120, 80, 520, 380};
    QTest::newRow("20 off on every edge")
        << near << ShowState::Normal << normal << false << "normal" << edges(near) << edges(near);
    QTest::newRow("right edge 25 off")
        << platform::Rect{100, 100, 525, 400} << ShowState::Normal << normal << true << "normal"
        << edges(place) << edges(place);
    QTest::newRow("maximised: at its normal place, maximised again")
        << platform::Rect{300, 300, 700, 600} << ShowState::Normal
        << saved_record("vlc.exe", "Song", edges(place), "maximized") << true << "maximized"
        << edges(place) << EdgeRect{0, 0, 1920, 1040};
    QTest::newRow("maximised on the second monitor")
        << platform::Rect{300, 300, 700, 600} << ShowState::Normal
        << saved_record("vlc.exe", "Song", {2000, 100, 2800, 700}, "maximized") << true
        << "maximized" << EdgeRect{2000, 100, 2800, 700} << edges(SECOND_WORK);
    // Never shown on the way; restored later, it is where it was saved.
    QTest::newRow("minimised: stays minimised")
        << platform::Rect{300, 300, 700, 600} << ShowState::Minimized
        << saved_record("vlc.exe", "Song", edges(place), "minimized") << true << "minimized"
        << edges(place) << MINIMIZED;
    WindowRecord snapped = normal;
    snapped.current_rect = EdgeRect{0, 0, 960, 1040};
    QTest::newRow("snapped: back where it was shown")
        << place << ShowState::Normal << snapped << true << "normal" << EdgeRect{0, 0, 960, 1040}
        << EdgeRect{0, 0, 960, 1040};
    WindowRecord from_mac; // position and size only
    from_mac.app = "vlc.exe";
    from_mac.title = "Song";
    from_mac.x = 40;
    from_mac.y = 30;
    from_mac.width = 500;
    from_mac.height = 300;
    QTest::newRow("captured on macOS: its position and size")
        << place << ShowState::Normal << from_mac << true << "normal" << EdgeRect{40, 30, 540, 330}
        << EdgeRect{40, 30, 540, 330};
    WindowRecord nowhere;
    nowhere.app = "vlc.exe";
    QTest::newRow("no place at all: a plain window at the origin")
        << place << ShowState::Normal << nowhere << true << "normal" << EdgeRect{0, 0, 800, 600}
        << EdgeRect{0, 0, 800, 600};
}

void TestWindowsWindowManager::selective_restore()
{
    QFETCH(platform::Rect, live);
    QFETCH(ShowState, live_state);
    QFETCH(WindowRecord, saved);
    QFETCH(bool, moved);
    QFETCH(QString, show_cmd);
    QFETCH(EdgeRect, normal_rect);
    QFETCH(EdgeRect, current_rect);

    WindowsDesktop windows;
    const platform::WindowId id = windows.open("vlc.exe", "Song", live, live_state);
    const MovedWindowsRestoreResult result =
        windows.manager.restore_moved_windows({saved}, RESTORE_TOLERANCE, true, {});

    QCOMPARE(result.restored, moved ? 1 : 0);
    QCOMPARE(result.skipped, moved ? 0 : 1);
    const WindowRecord now = *windows.listed("Song");
    QCOMPARE(now.show_cmd, show_cmd);
    QCOMPARE(now.normal_rect, normal_rect);
    QCOMPARE(now.current_rect, current_rect);
    // Shown again, a window is at its normal place.
    windows.desktop.restore(id);
    if (show_cmd != "maximized")
        QCOMPARE(windows.listed("Song")->current_rect, normal_rect);
}

void TestWindowsWindowManager::captured_layout_comes_back_on_its_monitors()
{
    WindowsDesktop windows;
    const platform::WindowId song = windows.open("vlc.exe", "Song", {2000, 100, 2800, 700});
    const platform::WindowId notes =
        windows.open("soffice.bin", "Notes", {100, 100, 900, 700}, ShowState::Maximized);
    const platform::WindowId clip =
        windows.open("mpv.exe", "Clip", {300, 300, 700, 600}, ShowState::Minimized);
    const platform::WindowId text = windows.open("notepad.exe", "Text", {200, 200, 800, 600});
    windows.desktop.snap(text, {0, 0, 960, 1040});
    const std::vector<WindowRecord> layout = windows.listed();
    QCOMPARE(layout.size(), 4u);

    // The user rearranges everything.
    windows.desktop.place(song, {0, 0, 500, 500}, ShowState::Normal);
    windows.desktop.place(notes, {100, 100, 900, 700}, ShowState::Normal);
    windows.desktop.restore(clip);
    windows.desktop.place(text, {500, 500, 900, 900}, ShowState::Normal);
    QCOMPARE(windows.manager.check_snapshot(layout, RESTORE_TOLERANCE).in_place, 0);

    const RestoreResult result = windows.manager.restore_snapshot(layout, true, {});
    QCOMPARE(result.restored, 4);
    for (const WindowRecord& saved : layout) {
        const WindowRecord now = *windows.listed(saved.title);
        QCOMPARE(now.show_cmd, saved.show_cmd);
        QCOMPARE(now.current_rect, saved.current_rect);
        if (saved.show_cmd != "normal")
            QCOMPARE(now.normal_rect, saved.normal_rect);
        QCOMPARE(now.monitor, saved.monitor);
        QCOMPARE(now.dpi, saved.dpi);
    }
    QCOMPARE(windows.manager.check_snapshot(layout, RESTORE_TOLERANCE).in_place, 4);
}

void TestWindowsWindowManager::resolves_identity_data()
{
    QTest::addColumn<QStringList>("running");  // each showing a window
    QTest::addColumn<QString>("learned");      // "process:source", "process" or ""
    QTest::addColumn<QStringList>("appeared"); // processes whose windows came after the baseline
    QTest::addColumn<QStringList>("claimed");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("process"); // empty: not running
    QTest::addColumn<QString>("source");

    const QStringList none;
    QTest::newRow("name") << QStringList{"vlc.exe"} << "" << none << none << "VLC"
                          << "vlc.exe"
                          << "name_match";
    QTest::newRow("absolute path") << QStringList{"vlc.exe"} << "" << none << none
                                   << "C:\\Program Files\\VideoLAN\\VLC\\vlc.exe"
                                   << "vlc.exe"
                                   << "name_match";
    QTest::newRow("launcher of the office suite")
        << QStringList{"soffice.bin"} << "" << none << none << "swriter"
        << "soffice.bin"
        << "alias_match";
    QTest::newRow("display name") << QStringList{"AcroRd32.exe"} << "" << none << none
                                  << "Acrobat Reader"
                                  << "AcroRd32.exe"
                                  << "alias_match";
    QTest::newRow("any browser for a browser") << QStringList{"vlc.exe", "msedge.exe", "chrome.exe"}
                                               << "" << none << none << "Google Chrome"
                                               << "msedge.exe"
                                               << "browser_substitution";
    QTest::newRow("learned keeps its source")
        << QStringList{"stubbed.exe"} << "stubbed.exe:alias_match" << none << none << "Stub"
        << "stubbed.exe"
        << "alias_match";
    QTest::newRow("learned without a source")
        << QStringList{"stubbed.exe"} << "stubbed.exe" << none << none << "Stub"
        << "stubbed.exe"
        << "cache";
    QTest::newRow("learned, no longer running")
        << QStringList{"other.exe"} << "stubbed.exe:alias_match" << none << none << "Stub"
        << ""
        << "";
    // Any new window was once taken for the application; such a guess is not trusted.
    QTest::newRow("learned from a bare new window")
        << QStringList{"player64.exe"} << "player64.exe:window_diff" << none << none
        << "launcher.exe"
        << ""
        << "";
    QTest::newRow("one new process of another name: no identity")
        << none << "" << QStringList{"player64.exe"} << none << "launcher.exe"
        << ""
        << "";
    QTest::newRow("new processes, one like the name")
        << none << "" << QStringList{"crashpad_handler.exe", "MuseScore4.exe"} << none
        << "MuseScore"
        << "MuseScore4.exe"
        << "window_diff_disambiguated";
    QTest::newRow("claimed by another application: passed over")
        << none << "" << QStringList{"MuseScore4.exe", "MuseScore4Portable.exe"}
        << QStringList{"MuseScore4.exe"} << "MuseScore"
        << "MuseScore4Portable.exe"
        << "window_diff_disambiguated";
    QTest::newRow("empty name") << QStringList{"vlc.exe"} << "" << QStringList{"a.exe"} << none
                                << ""
                                << ""
                                << "";
}

void TestWindowsWindowManager::resolves_identity()
{
    QFETCH(QStringList, running);
    QFETCH(QString, learned);
    QFETCH(QStringList, appeared);
    QFETCH(QStringList, claimed);
    QFETCH(QString, configured);
    QFETCH(QString, process);
    QFETCH(QString, source);

    WindowsDesktop windows;
    for (const QString& name : running)
        windows.open(name, name + " window");
    test::RememberedIdentities identities;
    const QString key = configured_app_key(configured);
    if (!learned.isEmpty()) {
        const QStringList parts = learned.split(':');
        identities.kept[key] = {parts[0],
                                parts.size() > 1 ? std::optional(parts[1]) : std::nullopt};
    }
    const std::shared_ptr<const LaunchBaseline> before = windows.manager.snapshot_before_launch();
    for (const QString& name : appeared)
        windows.open(name, name + " main");

    const std::optional<QString> found =
        windows.manager.resolve_app_identity(configured, identities, before, claimed);
    if (process.isEmpty()) {
        QCOMPARE(found, std::nullopt);
        QVERIFY(identities.remembered.empty());
        return;
    }
    QCOMPARE(found, process);
    // Every resolution is saved, under the configured name's key.
    QCOMPARE(identities.remembered.size(), 1u);
    QCOMPARE(identities.remembered.front().first, key);
    QCOMPARE(identities.remembered.front().second.process_name, process);
    QCOMPARE(identities.remembered.front().second.source, source);
}

void TestWindowsWindowManager::cleanup_asks_waits_then_ends_data()
{
    QTest::addColumn<QString>("process");
    QTest::addColumn<OnClose>("on_close");
    QTest::addColumn<double>("exit_delay");
    QTest::addColumn<bool>("elevated");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("terminated");
    QTest::addColumn<double>("waited");
    QTest::addColumn<bool>("asking"); // its "save changes?" box is on top

    QTest::newRow("closes at once")
        << "vlc.exe" << OnClose::Closes << 0.0 << false << true << false << 0.0 << false;
    QTest::newRow("exits 2 s after its window")
        << "vlc.exe" << OnClose::Closes << 2.0 << false << true << false << 2.0 << false;
    QTest::newRow("lingers without a window: ended at the time-out")
        << "vlc.exe" << OnClose::Closes << 60.0 << false << true << true << 5.0 << false;
    // A process still showing a window may be asking about unsaved work: never ended.
    QTest::newRow("asks to save") << "Transcribe.exe" << OnClose::Asks << 0.0 << false << false
                                  << false << 5.0 << true;
    QTest::newRow("ignores the request")
        << "vlc.exe" << OnClose::Ignores << 0.0 << false << false << false << 5.0 << false;
    QTest::newRow("elevated: the request is dropped")
        << "vlc.exe" << OnClose::Closes << 0.0 << true << false << false << 5.0 << false;
    QTest::newRow("browser closes")
        << "msedge.exe" << OnClose::Closes << 0.0 << false << true << false << 0.0 << false;
    QTest::newRow("browser lingers: asked, never ended")
        << "msedge.exe" << OnClose::Closes << 60.0 << false << false << false << 5.0 << false;
}

void TestWindowsWindowManager::cleanup_asks_waits_then_ends()
{
    QFETCH(QString, process);
    QFETCH(OnClose, on_close);
    QFETCH(double, exit_delay);
    QFETCH(bool, elevated);
    QFETCH(bool, closed);
    QFETCH(bool, terminated);
    QFETCH(double, waited);
    QFETCH(bool, asking);

    WindowsDesktop windows;
    const platform::ProcessId pid =
        windows.desktop.add_process(process, on_close, Seconds{exit_delay});
    if (elevated)
        windows.desktop.elevate(pid);
    const platform::WindowId main = windows.desktop.add_window(pid, "Main", WINDOW);
    windows.open("other.exe", "Other"); // not the entry's

    const CleanupResult result = windows.manager.cleanup_previous_item({process}, CLEANUP_TIMEOUT);

    QCOMPARE(result.requested, QStringList{process});
    QCOMPARE(result.closed, closed ? QStringList{process} : QStringList());
    QCOMPARE(result.still_running, closed ? QStringList() : QStringList{process});
    QCOMPARE(windows.desktop.close_requests, Handles{main});
    QCOMPARE(windows.desktop.terminated, terminated ? std::vector<platform::ProcessId>{pid}
                                                    : std::vector<platform::ProcessId>{});
    QVERIFY2(std::abs(total(windows.waiter.waits).count() - waited) < 0.15,
             qPrintable(QString::number(total(windows.waiter.waits).count())));
    QCOMPARE(windows.desktop.top_level_windows().front().owned, asking);
}

void TestWindowsWindowManager::cleanup_reports_a_process_it_may_not_end()
{
    WindowsDesktop windows;
    const platform::ProcessId tool =
        windows.desktop.add_process("Tool.exe", OnClose::Closes, Seconds{60});
    windows.desktop.elevate(tool);
    const platform::WindowId main = windows.desktop.add_window(tool, "Tool", WINDOW);

    const CleanupRequest request = windows.manager.request_cleanup({"Tool.exe"});
    // The user closes it; it stays in the background, and ending it is refused.
    windows.desktop.close_by_user(main);
    windows.clock.advance(CLEANUP_TIMEOUT);
    QVERIFY(windows.manager.cleanup_pending(request));
    const CleanupResult result = windows.manager.finish_cleanup(request);

    QCOMPARE(windows.desktop.terminated, std::vector<platform::ProcessId>{tool});
    QVERIFY(windows.desktop.process_exists(tool));
    QCOMPARE(result.still_running, QStringList{"Tool.exe"});
    QVERIFY(result.closed.isEmpty());
}

void TestWindowsWindowManager::browsers_minimised_unless_the_entry_needs_one()
{
    WindowsDesktop windows;
    const Handles browsers = {windows.open("msedge.exe", "News"),
                              windows.open("chrome.exe", "Lesson"),
                              windows.open("firefox.exe", "Tabs")};
    const platform::WindowId player = windows.open("vlc.exe", "Song");
    PlaylistItem link;
    link.item_type = "asset";
    link.asset = Asset();
    link.asset->path = "https://example.org/lesson";
    PlaylistItem file = link;
    file.asset->path = "C:\\Music\\score.pdf";

    windows.manager.minimize_browser_if_not_needed(link);
    QVERIFY(windows.desktop.minimized.empty());

    windows.manager.minimize_browser_if_not_needed(file);
    for (const platform::WindowId browser : browsers) {
        QVERIFY(std::count(windows.desktop.minimized.begin(), windows.desktop.minimized.end(),
                           browser) == 1);
        QCOMPARE(windows.desktop.window(browser)->show_state, ShowState::Minimized);
    }
    QCOMPARE(windows.desktop.minimized.size(), browsers.size());
    QCOMPARE(windows.desktop.window(player)->show_state, ShowState::Normal);
}

void TestWindowsWindowManager::running_apps_each_once()
{
    WindowsDesktop windows;
    for (const char* name : {"chrome.exe", "vlc.exe", "chrome.exe", "", "chrome.exe"})
        windows.desktop.add_process(name);
    windows.desktop.elevate(windows.desktop.add_process("MsMpEng.exe"));
    windows.desktop.add_process("late.exe", OnClose::Closes, Seconds{0}, {}, Seconds{3});

    const QStringList running = {"Korvane.exe", "chrome.exe", "vlc.exe", "MsMpEng.exe"};
    QCOMPARE(windows.manager.get_running_apps(), running);
    windows.clock.advance(Seconds{3});
    QCOMPARE(windows.manager.get_running_apps(), running + QStringList{"late.exe"});
}

void TestWindowsWindowManager::minimising_the_others_leaves_the_shell_and_this_program()
{
    WindowsDesktop windows;
    SimulatedDesktop& desktop = windows.desktop;
    const platform::ProcessId explorer = desktop.add_process("explorer.exe");
    desktop.add_window(explorer, "", {0, 1040, 1920, 1080}, ShowState::Normal, "Shell_TrayWnd");
    desktop.add_window(explorer, "Start", {0, 1040, 48, 1080}, ShowState::Normal, "Button");
    desktop.add_window(explorer, "Start menu", {0, 400, 600, 1040}, ShowState::Normal,
                       "DV2ControlHost");
    // The desktop itself is a visible, titled window: minimising it would hide the icons.
    desktop.add_window(explorer, "Program Manager", {0, 0, 1920, 1080}, ShowState::Normal,
                       "Progman");
    desktop.add_window(desktop.own_pid(), "Korvane", WINDOW);
    const platform::WindowId player = windows.open("vlc.exe", "Song");
    desktop.add_owned_window(player, "Preferences");
    desktop.add_window(desktop.window(player)->pid, "helper", WINDOW, ShowState::Hidden);
    windows.open("mpv.exe", "Clip", WINDOW, ShowState::Minimized);
    const platform::WindowId elevated = windows.open("Taskmgr.exe", "Task Manager");
    desktop.elevate(desktop.window(elevated)->pid);

    windows.manager.minimize_other_windows();

    // Top of the z-order first; Task Manager runs elevated and stays as it is.
    QCOMPARE(desktop.minimized, (Handles{elevated, player}));
    QCOMPARE(desktop.window(player)->show_state, ShowState::Minimized);
    QCOMPARE(desktop.window(elevated)->show_state, ShowState::Normal);
}

KORVANE_TEST_MAIN(TestWindowsWindowManager)
#include "tst_windows_window_manager.moc"
