// The window manager over a scripted desktop: which applications run, which process a configured
// application is, capture and restore, closing politely and then firmly.

#include "core/database/store.h"
#include "saved_window.h"
#include "support/remembered_identities.h"
#include "support/simulated_desktop.h"
#include "support/simulated_system.h"
#include "support/simulated_time.h"
#include "support/test_environment.h"
#include "window_management/app_identity_resolver.h"
#include "window_management/desktop_window_manager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using korvane::test::saved_record;
using korvane::test::total;
using test::RememberedIdentities;
using test::SimulatedDesktop;
using OnClose = SimulatedDesktop::OnClose;
using platform::ShowState;
using Handles = std::vector<platform::WindowId>;

Q_DECLARE_METATYPE(OnClose)

namespace {

// A desktop with the manager over it; installed desktop entries come from a temporary data
// directory. Their programs run under other names: "mupdf" as "mupdf-x11", "score-viewer" (a
// launcher script) starts "sv-render".
struct Desktop {
    Desktop()
    {
        write_entry("org.gnome.Evince.desktop", "Document Viewer", "/usr/bin/evince %U");
        write_entry("mupdf.desktop", "MuPDF", "mupdf %f");
        write_entry("score-viewer.desktop", "Score Viewer", "score-viewer %f");
        write_entry("org.pwmt.zathura.desktop", "Zathura", "zathura %U");
        system.set_environment("XDG_DATA_HOME", data.path());
        system.set_environment("XDG_DATA_DIRS", data.filePath("none"));
    }

    void write_entry(const QString& id, const QString& name, const QString& exec)
    {
        QDir().mkpath(data.filePath("applications"));
        QFile entry(data.filePath("applications/" + id));
        entry.open(QIODevice::WriteOnly);
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                        .arg(name, exec)
                        .toUtf8());
    }

    // A running process with one window.
    WindowHandle open(const QString& process, const QString& title,
                      platform::Rect rect = {0, 0, 400, 300}, OnClose on_close = OnClose::Closes,
                      Seconds exit_delay = Seconds{0})
    {
        return windows.add_window(windows.add_process(process, on_close, exit_delay), title, rect);
    }

    // A process started by another, with one window of the class given.
    WindowHandle open_child(qint64 parent, const QString& process, const QString& class_name,
                            OnClose on_close = OnClose::Closes, Seconds exit_delay = Seconds{0})
    {
        const qint64 pid = windows.add_process(process, on_close, exit_delay);
        windows.listing(pid).parent = parent;
        return windows.add_window(pid, process + " main", {0, 0, 400, 300}, ShowState::Normal,
                                  class_name);
    }

    QTemporaryDir data;
    test::SimulatedSystem system{Platform::Other};
    test::SimulatedClock clock;
    test::SimulatedWaiter waiter{clock};
    SimulatedDesktop windows{clock};
    WindowSystem bridge{windows, windows};
    DesktopWindowManager manager{{system, clock, waiter}, bridge};
};

} // namespace

class TestDesktopWindowManager : public QObject {
    Q_OBJECT

private slots:
    void running_apps_once_each_in_listing_order();
    void app_running_under_its_names_data();
    void app_running_under_its_names();
    void app_windows_are_numbered_with_their_normal_place();
    void capture_keeps_the_named_applications_windows();
    void restore_places_each_matched_window();
    void restore_without_skipping_counts_missing_as_failed();
    void restore_moved_windows_leaves_those_in_place();
    void check_tells_which_windows_got_to_their_place();

    void resolves_identity_data();
    void resolves_identity();
    void confirmed_identity_keeps_its_source_in_the_library();
    void identity_from_the_launch_or_the_window_class_data();
    void identity_from_the_launch_or_the_window_class();

    void cleanup_closes_politely_then_firmly_data();
    void cleanup_closes_politely_then_firmly();
    void cleanup_waits_for_all_applications_together();
    void cleanup_reaches_the_launched_processes_data();
    void cleanup_reaches_the_launched_processes();
    void cleanup_keeps_to_this_display_and_session_data();
    void cleanup_keeps_to_this_display_and_session();
    void capture_takes_the_launched_windows();
    void close_apps_spares_browsers_and_other_names();
    void browser_minimized_unless_the_entry_needs_it_data();
    void browser_minimized_unless_the_entry_needs_it();

    void waits_for_applications_then_restores();
    void wait_gives_up_after_the_timeout();
    void wait_reports_an_unreadable_layout();
    void launch_opens_each_file_with_its_application();
};

void TestDesktopWindowManager::running_apps_once_each_in_listing_order()
{
    Desktop desktop;
    for (const QString& name : QStringList{"vlc.exe", "mpv", "vlc.exe", "", "mpv", "evince"})
        desktop.windows.add_process(name);
    // This program's own process is listed as the system lists it.
    QCOMPARE(desktop.manager.get_running_apps(),
             QStringList({"Korvane.exe", "vlc.exe", "mpv", "evince"}));
    QVERIFY(desktop.manager.check_accessibility_permissions());
}

void TestDesktopWindowManager::app_running_under_its_names_data()
{
    QTest::addColumn<QString>("process");
    QTest::addColumn<QString>("app_name");
    QTest::addColumn<bool>("running");
    QTest::newRow("same name") << "vlc.exe"
                               << "vlc.exe" << true;
    QTest::newRow("normalised") << "VLC.exe"
                                << "vlc" << true;
    QTest::newRow("display name") << "AcroRd32.exe"
                                  << "Acrobat Reader" << true;
    QTest::newRow("office launcher") << "soffice.bin"
                                     << "swriter" << true;
    QTest::newRow("desktop-file id") << "evince"
                                     << "org.gnome.Evince.desktop" << true;
    QTest::newRow("unknown desktop-file id") << "evince"
                                             << "gone.desktop" << false;
    QTest::newRow("other application") << "vlc.exe"
                                       << "mpv" << false;
    QTest::newRow("empty name") << "---"
                                << "" << false;
    QTest::newRow("name of nothing comparable") << "---"
                                                << "!!" << false;
}

void TestDesktopWindowManager::app_running_under_its_names()
{
    QFETCH(QString, process);
    QFETCH(QString, app_name);
    QFETCH(bool, running);
    Desktop desktop;
    desktop.windows.add_process(process);
    QCOMPARE(desktop.manager.is_app_running(app_name), running);
}

void TestDesktopWindowManager::app_windows_are_numbered_with_their_normal_place()
{
    Desktop desktop;
    const qint64 vlc = desktop.windows.add_process("vlc.exe");
    desktop.open("mpv", "Other", {0, 0, 10, 10});
    desktop.windows.add_window(vlc, "Playlist", {50, 60, 250, 260}, ShowState::Maximized);
    desktop.windows.add_window(vlc, "Song", {10, 20, 410, 320});

    // Top of the z-order first: the newest window.
    const std::vector<WindowRecord> found = desktop.manager.get_app_windows("VLC");
    QCOMPARE(found.size(), 2u);
    QCOMPARE(found[0].title, "Song");
    QCOMPARE(found[0].index, 1);
    QCOMPARE(found[1].index, 2);
    QCOMPARE(QRect(found[1].x, found[1].y, found[1].width, found[1].height),
             QRect(50, 60, 200, 200));
    QCOMPARE(found[1].show_cmd, "maximized");
    QVERIFY(desktop.manager.get_app_windows("").empty());
}

void TestDesktopWindowManager::capture_keeps_the_named_applications_windows()
{
    Desktop desktop;
    desktop.open("vlc.exe", "Song");
    desktop.open("soffice.bin", "Notes.odt");
    desktop.open("mpv", "Other");

    const std::vector<WindowRecord> captured = desktop.manager.capture_snapshot({"swriter", "VLC"});
    QCOMPARE(captured.size(), 2u);
    QCOMPARE(captured[0].process_name, "soffice.bin"); // opened later, above
    QCOMPARE(captured[1].process_name, "vlc.exe");
    QCOMPARE(captured[0].index, 0);
    QCOMPARE(desktop.manager.capture_snapshot(QStringList()).size(), 3u);
    QVERIFY(desktop.manager.capture_snapshot({""}).empty());
}

void TestDesktopWindowManager::restore_places_each_matched_window()
{
    Desktop desktop;
    const WindowHandle song = desktop.open("vlc.exe", "Song", {0, 0, 100, 100});
    const WindowHandle score = desktop.open("MuseScore4", "Score", {0, 0, 100, 100});
    const WindowHandle notes = desktop.open("soffice.bin", "Notes", {0, 0, 100, 100});
    const WindowHandle stuck = desktop.open("mpv", "Clip", {0, 0, 100, 100});
    desktop.windows.fail_placement(stuck);

    std::vector<WindowRecord> snapshot = {
        saved_record("vlc.exe", "Song", {10, 20, 410, 320}, "maximized"),
        saved_record("MuseScore4", "Score", {30, 40, 330, 240}, "minimized"),
        saved_record("soffice.bin", "Notes", {5, 5, 105, 105}),
        saved_record("mpv", "Clip", {1, 1, 2, 2}),
        saved_record("transcribe.exe", "Gone", {1, 1, 2, 2}),
        make_compact_timer_record(QRect(0, 0, 10, 10)),
    };
    snapshot[2].current_rect = EdgeRect{0, 0, 960, 1080}; // snapped to the left half
    int callbacks = 0;
    const RestoreResult result = desktop.manager.restore_snapshot(snapshot, true, [&] {
        if (++callbacks == 1)
            throw std::runtime_error("the caller's own trouble");
    });

    QCOMPARE(result.restored, 3);
    QCOMPARE(callbacks, 3);
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.errors, QStringList{"Failed to restore Clip"});
    QCOMPARE(result.missing_apps, QStringList{"transcribe.exe"});
    QCOMPARE(desktop.windows.placements.size(), 4u);
    const auto& placed = desktop.windows.placements;
    QCOMPARE(placed[0].id, song);
    QCOMPARE(placed[0].frame, (platform::Rect{10, 20, 410, 320}));
    QCOMPARE(placed[0].state, ShowState::Maximized);
    QCOMPARE(placed[1].id, score);
    QCOMPARE(placed[1].state, ShowState::Minimized);
    QCOMPARE(placed[2].id, notes);
    QCOMPARE(placed[2].frame, (platform::Rect{0, 0, 960, 1080}));
}

void TestDesktopWindowManager::restore_without_skipping_counts_missing_as_failed()
{
    Desktop desktop;
    const WindowHandle viewer = desktop.open("evince", "Doc", {0, 0, 100, 100});
    WindowRecord from_mac; // captured on macOS: position and size only
    from_mac.app = "evince";
    from_mac.title = "Doc";
    from_mac.x = 100;
    from_mac.y = 50;
    from_mac.width = 640;
    from_mac.height = 480;
    const RestoreResult result = desktop.manager.restore_snapshot(
        {from_mac, saved_record("", "Untitled", {0, 0, 1, 1})}, false, {});
    QCOMPARE(result.restored, 1);
    QCOMPARE(result.failed, 1);
    QVERIFY(result.missing_apps.isEmpty());
    QCOMPARE(desktop.windows.placements.front().id, viewer);
    QCOMPARE(desktop.windows.placements.front().frame, (platform::Rect{100, 50, 740, 530}));
}

void TestDesktopWindowManager::restore_moved_windows_leaves_those_in_place()
{
    Desktop desktop;
    const WindowHandle moved = desktop.open("vlc.exe", "Song", {100, 100, 525, 400});
    desktop.open("mpv", "Clip", {120, 80, 520, 380});
    const std::vector<WindowRecord> snapshot = {
        saved_record("vlc.exe", "Song", {100, 100, 500, 400}),
        saved_record("mpv", "Clip", {100, 100, 500, 400}),
        saved_record("gone", "Gone", {0, 0, 1, 1}),
    };
    const MovedWindowsRestoreResult result =
        desktop.manager.restore_moved_windows(snapshot, RESTORE_TOLERANCE, true, {});
    QCOMPARE(result.restored, 1);
    QCOMPARE(result.skipped, 1);
    QCOMPARE(result.missing_apps, QStringList{"gone"});
    QCOMPARE(desktop.windows.placements.size(), 1u);
    QCOMPARE(desktop.windows.placements.front().id, moved);
}

void TestDesktopWindowManager::check_tells_which_windows_got_to_their_place()
{
    // Placing only asks; whether a window got there is read from the desktop afterwards.
    Desktop desktop;
    desktop.open("vlc.exe", "Song", {0, 0, 100, 100});
    const WindowHandle stuck = desktop.open("mpv", "Clip", {0, 0, 100, 100});
    desktop.windows.ignore_placement(stuck);
    desktop.open("MuseScore4", "Score", {30, 40, 330, 240}); // in place, but not maximised
    const std::vector<WindowRecord> snapshot = {
        saved_record("vlc.exe", "Song", {10, 20, 410, 320}),
        saved_record("mpv", "Clip", {200, 200, 500, 400}),
        saved_record("MuseScore4", "Score", {30, 40, 330, 240}, "maximized"),
        saved_record("transcribe.exe", "Gone", {1, 1, 2, 2}),
        make_compact_timer_record(QRect(0, 0, 10, 10)),
    };
    const RestoreResult asked =
        desktop.manager.restore_snapshot({snapshot[0], snapshot[1]}, true, {});
    QCOMPARE(asked.restored, 2);

    const LayoutCheck check = desktop.manager.check_snapshot(snapshot, RESTORE_TOLERANCE);
    QCOMPARE(check.in_place, 1);
    QCOMPARE(check.off_place, (QStringList{"Clip", "Score"}));
    QCOMPARE(check.missing_apps, QStringList{"transcribe.exe"});
    QCOMPARE(desktop.manager.placements_under_way(), 0);
}

void TestDesktopWindowManager::resolves_identity_data()
{
    QTest::addColumn<QStringList>("running");    // each with a window, unless windowless
    QTest::addColumn<QStringList>("windowless"); // running without a visible window
    QTest::addColumn<QString>("learned");        // "process:source", "process" or ""
    QTest::addColumn<bool>("baseline");
    QTest::addColumn<QStringList>("appeared"); // processes whose windows came after it
    QTest::addColumn<QStringList>("claimed");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("process"); // empty: not running
    QTest::addColumn<QString>("source");

    const QStringList none;
    QTest::newRow("same name") << QStringList{"vlc.exe"} << none << "" << false << none << none
                               << "vlc.exe"
                               << "vlc.exe"
                               << "name_match";
    QTest::newRow("normalised name")
        << QStringList{"mpv", "VLC.exe"} << none << "" << false << none << none << "vlc"
        << "VLC.exe"
        << "name_match";
    QTest::newRow("absolute path") << QStringList{"vlc.exe"} << none << "" << false << none << none
                                   << "C:\\Program Files\\VideoLAN\\vlc.exe"
                                   << "vlc.exe"
                                   << "name_match";
    QTest::newRow("display name") << QStringList{"AcroRd32.exe"} << none << "" << false << none
                                  << none << "Acrobat Reader"
                                  << "AcroRd32.exe"
                                  << "alias_match";
    QTest::newRow("office launcher")
        << QStringList{"soffice.bin"} << none << "" << false << none << none << "swriter.exe"
        << "soffice.bin"
        << "alias_match";
    QTest::newRow("desktop-file id") << QStringList{"evince"} << none << "" << false << none << none
                                     << "org.gnome.Evince.desktop"
                                     << "evince"
                                     << "alias_match";
    QTest::newRow("any browser for a browser")
        << QStringList{"vlc.exe", "firefox.exe", "chrome.exe"} << none << "" << false << none
        << none << "Google Chrome"
        << "firefox.exe"
        << "browser_substitution";
    QTest::newRow("any browser for a linux browser")
        << QStringList{"vlc", "firefox-esr"} << none << "" << false << none << none << "chromium"
        << "firefox-esr"
        << "browser_substitution";
    QTest::newRow("learned running under the name keeps its source")
        << QStringList{"vlc"} << QStringList{"vlc"} << "vlc:launch" << false << none << none
        << "vlc"
        << "vlc"
        << "launch";
    QTest::newRow("learned") << QStringList{"stubbed.exe"} << none << "stubbed.exe:launch" << false
                             << none << none << "Stub"
                             << "stubbed.exe"
                             << "launch";
    // Learned when any new window was taken for the application: not evidence enough.
    QTest::newRow("learned from a bare new window")
        << QStringList{"mupdf-x11"} << none << "mupdf-x11:window_diff" << false << none << none
        << "org.pwmt.zathura.desktop"
        << ""
        << "";
    QTest::newRow("learned without source")
        << QStringList{"stubbed.exe"} << none << "stubbed.exe" << false << none << none << "Stub"
        << "stubbed.exe"
        << "cache";
    QTest::newRow("learned, no longer running")
        << QStringList{"other"} << none << "stubbed.exe" << false << none << none << "Stub"
        << ""
        << "";
    QTest::newRow("learned without window gives way to the running name")
        << QStringList{"helper", "vlc"} << QStringList{"helper"} << "helper:launch" << false << none
        << none << "vlc"
        << "vlc"
        << "name_match";
    QTest::newRow("learned without window, name not running")
        << QStringList{"helper"} << QStringList{"helper"} << "helper:launch" << false << none
        << none << "Stub"
        << "helper"
        << "launch";
    // Another application may have opened it: a new window is no identity by itself.
    QTest::newRow("one new process of another name")
        << QStringList{"vlc"} << none << "" << true << QStringList{"player64", "player64"} << none
        << "launcher.exe"
        << ""
        << "";
    QTest::newRow("new processes, one like the name")
        << none << none << "" << true << QStringList{"crashpad", "MuseScore4"} << none
        << "MuseScore"
        << "MuseScore4"
        << "window_diff_disambiguated";
    QTest::newRow("new processes, none like the name")
        << none << none << "" << true << QStringList{"a", "b"} << none << "zzz"
        << ""
        << "";
    QTest::newRow("new windows without a baseline")
        << none << none << "" << false << QStringList{"player64"} << none << "launcher"
        << ""
        << "";
    QTest::newRow("claimed new process passed over")
        << none << none << "" << true << QStringList{"MuseScore4", "MuseScore4Portable"}
        << QStringList{"musescore4"} << "MuseScore"
        << "MuseScore4Portable"
        << "window_diff_disambiguated";
    QTest::newRow("empty name") << QStringList{"---"} << none << "" << true
                                << QStringList{"player64"} << none << ""
                                << ""
                                << "";
    QTest::newRow("name of nothing comparable")
        << QStringList{"---"} << none << "" << true << QStringList{"a", "b"} << none << "!!!"
        << ""
        << "";
}

void TestDesktopWindowManager::resolves_identity()
{
    QFETCH(QStringList, running);
    QFETCH(QStringList, windowless);
    QFETCH(QString, learned);
    QFETCH(bool, baseline);
    QFETCH(QStringList, appeared);
    QFETCH(QStringList, claimed);
    QFETCH(QString, configured);
    QFETCH(QString, process);
    QFETCH(QString, source);

    Desktop desktop;
    for (const QString& name : running) {
        const qint64 pid = desktop.windows.add_process(name);
        if (!windowless.contains(name))
            desktop.windows.add_window(pid, name + " window", {0, 0, 10, 10});
    }
    RememberedIdentities identities;
    const QString key = configured_app_key(configured);
    if (!learned.isEmpty()) {
        const QStringList parts = learned.split(':');
        identities.kept[key] = {parts[0],
                                parts.size() > 1 ? std::optional(parts[1]) : std::nullopt};
    }
    const std::shared_ptr<const LaunchBaseline> before =
        baseline ? desktop.manager.snapshot_before_launch() : nullptr;
    for (const QString& name : appeared)
        desktop.open(name, name + " main");

    const std::optional<QString> found =
        desktop.manager.resolve_app_identity(configured, identities, before, claimed);
    if (process.isEmpty()) {
        QCOMPARE(found, std::nullopt);
        QVERIFY(identities.remembered.empty());
        return;
    }
    QCOMPARE(found, process);
    QCOMPARE(identities.remembered.size(), 1u);
    QCOMPARE(identities.remembered.front().first, key);
    QCOMPARE(identities.remembered.front().second.process_name, process);
    QCOMPARE(identities.remembered.front().second.source, source);
}

void TestDesktopWindowManager::confirmed_identity_keeps_its_source_in_the_library()
{
    Desktop desktop;
    test::TemporaryStore library;
    StoredAppIdentities identities(library.store());
    desktop.open("soffice.bin", "Notes.odt");
    QCOMPARE(desktop.manager.resolve_app_identity("swriter", identities, nullptr), "soffice.bin");
    QCOMPARE(identities.recall("swriter")->source, "alias_match");

    // Found again through what was learned, as long as that process runs.
    desktop.windows.add_process("swriter");
    QCOMPARE(desktop.manager.resolve_app_identity("swriter", identities, nullptr), "soffice.bin");
    QCOMPARE(identities.recall("swriter")->source, "alias_match");
}

void TestDesktopWindowManager::identity_from_the_launch_or_the_window_class_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("launch_of"); // the application the launcher's pid was opened for
    QTest::addColumn<QString>("process");   // empty: not found
    QTest::addColumn<QString>("source");
    QTest::newRow("child of the launch") << "score-viewer.desktop"
                                         << "score-viewer.desktop"
                                         << "sv-render"
                                         << "launch";
    QTest::newRow("window class") << "mupdf.desktop"
                                  << ""
                                  << "mupdf-x11"
                                  << "window_class";
    // Zathura's layout, but the file now opens in MuPDF, the only window that appeared.
    QTest::newRow("a new default viewer is not the old one") << "org.pwmt.zathura.desktop"
                                                             << ""
                                                             << ""
                                                             << "";
    QTest::newRow("another application's launch") << "org.pwmt.zathura.desktop"
                                                  << "score-viewer.desktop"
                                                  << ""
                                                  << "";
}

void TestDesktopWindowManager::identity_from_the_launch_or_the_window_class()
{
    QFETCH(QString, configured);
    QFETCH(QString, launch_of);
    QFETCH(QString, process);
    QFETCH(QString, source);

    Desktop desktop;
    const qint64 launcher = desktop.windows.add_process("sh");
    desktop.open_child(launcher, "sv-render", "SvRender");
    const std::shared_ptr<const LaunchBaseline> before = desktop.manager.snapshot_before_launch();
    desktop.open_child(0, "mupdf-x11", "MuPDF");
    LaunchedApps launched;
    if (!launch_of.isEmpty())
        launched.add(launch_of, launcher);
    RememberedIdentities identities;

    const std::optional<QString> found =
        desktop.manager.resolve_launched_identity(configured, identities, before, launched);

    if (process.isEmpty()) {
        QCOMPARE(found, std::nullopt);
        QVERIFY(identities.remembered.empty());
        return;
    }
    QCOMPARE(found, process);
    QCOMPARE(identities.kept.at(configured).source, source);
}

void TestDesktopWindowManager::cleanup_closes_politely_then_firmly_data()
{
    QTest::addColumn<QString>("app_name");
    QTest::addColumn<QString>("process");
    QTest::addColumn<OnClose>("on_close");
    QTest::addColumn<double>("exit_delay");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("terminated");
    QTest::newRow("closes") << "vlc"
                            << "vlc.exe" << OnClose::Closes << 0.0 << true << false;
    QTest::newRow("exits within the time-out")
        << "vlc"
        << "vlc.exe" << OnClose::Closes << 4.0 << true << false;
    QTest::newRow("lingers without a window: ended")
        << "vlc"
        << "vlc.exe" << OnClose::Closes << 60.0 << true << true;
    // Asking the user to save: ending it would lose the document.
    QTest::newRow("asks: left running")
        << "Transcribe"
        << "Transcribe.exe" << OnClose::Asks << 0.0 << false << false;
    QTest::newRow("refuses") << "vlc"
                             << "vlc.exe" << OnClose::Refuses << 0.0 << false << false;
    QTest::newRow("browser never ended")
        << "firefox-esr"
        << "firefox-esr" << OnClose::Closes << 60.0 << false << false;
    QTest::newRow("office launcher closes its suite")
        << "swriter"
        << "soffice.bin" << OnClose::Closes << 0.0 << true << false;
    QTest::newRow("display name") << "Acrobat Reader"
                                  << "AcroRd32.exe" << OnClose::Closes << 60.0 << true << true;
    QTest::newRow("desktop-file id") << "org.gnome.Evince.desktop"
                                     << "evince" << OnClose::Closes << 0.0 << true << false;
}

void TestDesktopWindowManager::cleanup_closes_politely_then_firmly()
{
    QFETCH(QString, app_name);
    QFETCH(QString, process);
    QFETCH(OnClose, on_close);
    QFETCH(double, exit_delay);
    QFETCH(bool, closed);
    QFETCH(bool, terminated);

    Desktop desktop;
    const WindowHandle window =
        desktop.open(process, "Main", {0, 0, 10, 10}, on_close, Seconds{exit_delay});
    const CleanupResult result = desktop.manager.cleanup_previous_item({app_name}, Seconds{5.0});

    QCOMPARE(result.requested, QStringList{app_name});
    QCOMPARE(result.closed, closed ? QStringList{app_name} : QStringList());
    QCOMPARE(result.still_running, closed ? QStringList() : QStringList{app_name});
    QCOMPARE(desktop.windows.close_requests, Handles{window});
    QCOMPARE(desktop.windows.terminated.size(), terminated ? 1u : 0u);
    QVERIFY(total(desktop.waiter.waits) <= Seconds{5.11});
}

void TestDesktopWindowManager::cleanup_waits_for_all_applications_together()
{
    Desktop desktop;
    const QStringList apps = {"vlc", "mpv", "evince", "org.gnome.Evince.desktop"};
    for (const QString& app : apps.mid(0, 3))
        desktop.open(app, "Main", {0, 0, 10, 10}, OnClose::Closes, Seconds{4.0});
    const CleanupResult result = desktop.manager.cleanup_previous_item(apps, Seconds{5.0});

    // One after the other, the second and third would have been ended after 5 s.
    QCOMPARE(result.closed, apps);
    QCOMPARE(desktop.windows.close_requests.size(), 3u);
    QVERIFY(desktop.windows.terminated.empty());
    QVERIFY(total(desktop.waiter.waits) <= Seconds{4.15});
    QVERIFY(desktop.manager.cleanup_previous_item(QStringList(), Seconds{5.0}).requested.isEmpty());
}

void TestDesktopWindowManager::cleanup_reaches_the_launched_processes_data()
{
    QTest::addColumn<QString>("app_name");
    QTest::addColumn<bool>("through_launcher"); // a windowless script started the viewer
    QTest::addColumn<bool>("pid_known");        // the launch told the started process
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<QString>("class_name");
    QTest::addColumn<OnClose>("on_close");
    QTest::addColumn<double>("exit_delay");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("still_running"); // as reported, empty when closed
    QTest::addColumn<bool>("terminated");
    const QString viewer = "score-viewer.desktop";
    QTest::newRow("started process under another name")
        << viewer << false << true << "sv-render"
        << "SvRender" << OnClose::Closes << 0.0 << true << "" << false;
    QTest::newRow("child of a launcher script")
        << viewer << true << true << "sv-render"
        << "SvRender" << OnClose::Closes << 0.0 << true << "" << false;
    QTest::newRow("asks to save: reported by its own name")
        << viewer << true << true << "sv-render"
        << "SvRender" << OnClose::Asks << 0.0 << true << "Score Viewer" << false;
    QTest::newRow("lingers without a window: ended")
        << viewer << false << true << "sv-render"
        << "SvRender" << OnClose::Closes << 60.0 << true << "" << true;
    QTest::newRow("window class, no pid told")
        << "mupdf.desktop" << false << false << "mupdf-x11"
        << "MuPDF" << OnClose::Closes << 0.0 << true << "" << false;
    QTest::newRow("refuses: reported by its own name")
        << "mupdf.desktop" << false << false << "mupdf-x11"
        << "MuPDF" << OnClose::Refuses << 0.0 << true << "MuPDF" << false;
    QTest::newRow("nothing ties it to the application: left alone")
        << viewer << false << false << "sv-render"
        << "SvRender" << OnClose::Closes << 0.0 << false << "" << false;
}

void TestDesktopWindowManager::cleanup_reaches_the_launched_processes()
{
    QFETCH(QString, app_name);
    QFETCH(bool, through_launcher);
    QFETCH(bool, pid_known);
    QFETCH(QString, viewer);
    QFETCH(QString, class_name);
    QFETCH(OnClose, on_close);
    QFETCH(double, exit_delay);
    QFETCH(bool, asked);
    QFETCH(QString, still_running);
    QFETCH(bool, terminated);

    Desktop desktop;
    desktop.open("vlc", "Song"); // not the entry's
    const qint64 launcher = through_launcher ? desktop.windows.add_process("sh") : 0;
    const WindowHandle window =
        desktop.open_child(launcher, viewer, class_name, on_close, Seconds{exit_delay});
    const qint64 started = launcher != 0 ? launcher : desktop.windows.window(window)->pid;
    LaunchedApps apps;
    apps.add(app_name, pid_known ? std::optional(started) : std::nullopt);

    const CleanupResult result = desktop.manager.cleanup_launched(apps, Seconds{5.0});

    QCOMPARE(desktop.windows.close_requests, asked ? Handles{window} : Handles{});
    QCOMPARE(result.still_running,
             still_running.isEmpty() ? QStringList() : QStringList{still_running});
    QCOMPARE(result.closed, still_running.isEmpty() ? QStringList{app_name} : QStringList());
    QCOMPARE(desktop.windows.terminated.size(), terminated ? 1u : 0u);
}

void TestDesktopWindowManager::cleanup_keeps_to_this_display_and_session_data()
{
    QTest::addColumn<std::optional<QString>>("display"); // no value: environment unreadable
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("with_window"); // shows a window on this display
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("still_running");
    const auto display = [](const char* name) {
        return std::optional<QString>(name);
    };
    QTest::newRow("other display") << display(":1") << "" << false << false << false;
    QTest::newRow("other host") << display("studio:0") << "" << false << false << false;
    QTest::newRow("no display") << display("") << "" << false << false << false;
    QTest::newRow("this display, another screen")
        << display("unix:0.1") << "3" << false << false << true;
    QTest::newRow("environment unreadable")
        << std::optional<QString>() << "" << false << false << true;
    QTest::newRow("another login's window here") << display(":0") << "7" << true << false << false;
    QTest::newRow("this login's window") << display(":1") << "3" << true << true << false;
    QTest::newRow("login unknown") << display(":0") << "" << true << true << false;
}

void TestDesktopWindowManager::cleanup_keeps_to_this_display_and_session()
{
    QFETCH(std::optional<QString>, display);
    QFETCH(QString, session);
    QFETCH(bool, with_window);
    QFETCH(bool, asked);
    QFETCH(bool, still_running);

    Desktop desktop;
    const qint64 evince = desktop.windows.add_process("evince");
    desktop.windows.listing(evince).display =
        display ? std::optional(display->toStdString()) : std::nullopt;
    desktop.windows.listing(evince).session = session.toStdString();
    if (with_window)
        desktop.windows.add_window(evince, "Score.pdf", {0, 0, 10, 10});

    const CleanupResult result =
        desktop.manager.cleanup_previous_item({"org.gnome.Evince.desktop"}, Seconds{5.0});

    QCOMPARE(desktop.windows.close_requests.size(), asked ? 1u : 0u);
    QCOMPARE(result.still_running, still_running ? QStringList{"Document Viewer"} : QStringList());
    QVERIFY(desktop.windows.terminated.empty());
}

void TestDesktopWindowManager::capture_takes_the_launched_windows()
{
    Desktop desktop;
    const qint64 launcher = desktop.windows.add_process("sh");
    desktop.open_child(launcher, "sv-render", "SvRender");
    desktop.open_child(0, "mupdf-x11", "MuPDF");
    desktop.open("vlc", "Song");
    const qint64 other_login = desktop.windows.add_process("mupdf-x11");
    desktop.windows.listing(other_login).session = "7";
    desktop.windows.add_window(other_login, "Elsewhere", {0, 0, 10, 10}, ShowState::Normal,
                               "MuPDF");
    LaunchedApps apps;
    apps.add("score-viewer.desktop", launcher);
    apps.add("mupdf.desktop", std::nullopt);

    QStringList titles;
    for (const WindowRecord& record : desktop.manager.capture_launched(apps))
        titles << record.title;
    QCOMPARE(titles, QStringList({"mupdf-x11 main", "sv-render main"})); // top first
    // By names alone the class still tells MuPDF's window.
    QCOMPARE(desktop.manager.capture_snapshot({"mupdf.desktop"}).size(), 1u);
}

void TestDesktopWindowManager::close_apps_spares_browsers_and_other_names()
{
    Desktop desktop;
    const WindowHandle vlc = desktop.open("vlc.exe", "Song");
    desktop.open("firefox", "Tab");
    desktop.open("soffice.bin", "Notes");
    desktop.manager.close_apps({"VLC", "firefox.exe", "swriter", ""});
    QCOMPARE(desktop.windows.close_requests, Handles{vlc});
    QVERIFY(desktop.waiter.waits.empty());
}

void TestDesktopWindowManager::browser_minimized_unless_the_entry_needs_it_data()
{
    QTest::addColumn<QString>("item_type");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("file") << "asset" << QStringList{"/music/a.pdf"} << true;
    QTest::newRow("web link") << "asset" << QStringList{"https://example.org/lesson"} << false;
    QTest::newRow("collection with a link")
        << "collection" << QStringList{"/music/a.pdf", "www.example.org"} << false;
    QTest::newRow("collection of files") << "collection" << QStringList{"/music/a.pdf"} << true;
}

void TestDesktopWindowManager::browser_minimized_unless_the_entry_needs_it()
{
    QFETCH(QString, item_type);
    QFETCH(QStringList, paths);
    QFETCH(bool, minimized);
    Desktop desktop;
    const WindowHandle browser = desktop.open("chromium", "Tab");
    desktop.open("vlc", "Song");
    PlaylistItem item;
    item.item_type = item_type;
    item.item_id = 7;
    if (item_type == "asset") {
        item.asset = Asset();
        item.asset->path = paths.front();
    }
    desktop.manager.set_collection_paths(
        [&](qint64 id) { return id == 7 ? paths : QStringList(); });
    desktop.manager.minimize_browser_if_not_needed(item);
    QCOMPARE(desktop.windows.minimized, minimized ? Handles{browser} : Handles{});
}

void TestDesktopWindowManager::waits_for_applications_then_restores()
{
    Desktop desktop;
    const qint64 late =
        desktop.windows.add_process("MuseScore4", OnClose::Closes, Seconds{0}, {}, Seconds{2.2});
    desktop.windows.add_window(late, "Score", {0, 0, 10, 10});
    const std::vector<WindowRecord> snapshot = {
        saved_record("MuseScore4", "Score", {10, 10, 410, 310}),
        make_compact_timer_record(QRect(0, 0, 10, 10)),
    };
    const RestoreResult result =
        desktop.manager.wait_for_apps_and_restore(snapshot, {}, APP_WAIT_TIMEOUT);
    QCOMPARE(result.restored, 1);
    QVERIFY(result.missing_apps.isEmpty());
    QCOMPARE(desktop.waiter.waits, std::vector<Seconds>(5, Seconds{0.5}));
}

void TestDesktopWindowManager::wait_gives_up_after_the_timeout()
{
    Desktop desktop;
    WindowSnapshot row;
    row.snapshot_data = QString::fromStdString(
        window_records_to_json({saved_record("vlc.exe", "Song", {0, 0, 10, 10})}).dump());
    const RestoreResult result =
        desktop.manager.wait_for_apps_and_restore(row, {}, APP_WAIT_TIMEOUT);
    QCOMPARE(result.restored, 0);
    QCOMPARE(result.missing_apps, QStringList{"vlc.exe"});
    QVERIFY(total(desktop.waiter.waits) > APP_WAIT_TIMEOUT);
    QVERIFY(total(desktop.waiter.waits) <= APP_WAIT_TIMEOUT + Seconds{0.5});
}

void TestDesktopWindowManager::wait_reports_an_unreadable_layout()
{
    Desktop desktop;
    WindowSnapshot row;
    row.snapshot_data = "[{\"app\": 5}";
    const RestoreResult result =
        desktop.manager.wait_for_apps_and_restore(row, {}, APP_WAIT_TIMEOUT);
    QCOMPARE(result.errors.size(), 1);
    QVERIFY(desktop.waiter.waits.empty());
}

void TestDesktopWindowManager::launch_opens_each_file_with_its_application()
{
    Desktop desktop;
    desktop.system.set_command("xdg-open",
                               [](const QStringList&) { return test::SimulatedSystem::exited(0); });
    PlaylistItem item;
    item.item_type = "collection";
    item.item_id = 3;
    desktop.manager.set_collection_paths([](qint64) {
        return QStringList{"/music/score.pdf", "https://example.org/lesson", "/music/take.flac"};
    });
    const AppMapping locked = {{".pdf", "org.gnome.Evince.desktop"}, {".flac", std::nullopt}};
    const LaunchResult result =
        desktop.manager.launch_and_restore(item, {}, locked, {}, APP_WAIT_TIMEOUT);

    QCOMPARE(result.opened_apps, std::set<QString>{"org.gnome.Evince.desktop"});
    QVERIFY(result.errors.isEmpty());
    QCOMPARE(desktop.system.started.size(), 1u);
    QCOMPARE(desktop.system.started.front().program, "/usr/bin/evince");
    QCOMPARE(desktop.system.opened_links, QStringList{"https://example.org/lesson"});
}

KORVANE_TEST_MAIN(TestDesktopWindowManager)
#include "tst_desktop_window_manager.moc"
