// The rules by which saved window records meet live windows: names, scores, the best match, the
// rectangle a window goes back to and its drift from it.

#include "support/test_environment.h"
#include "window_management/window_matching.h"

#include <QTest>

using namespace korvane;

Q_DECLARE_METATYPE(EdgeRect)
Q_DECLARE_METATYPE(std::optional<EdgeRect>)
Q_DECLARE_METATYPE(WindowState)
Q_DECLARE_METATYPE(WindowRecord)

namespace {

WindowRecord windows_record(const QString& process, const QString& title, const QString& path = {},
                            const QString& class_name = {})
{
    WindowRecord record;
    record.app = process;
    record.process_name = process;
    record.process_path = path;
    record.class_name = class_name;
    record.title = title;
    return record;
}

} // namespace

class TestWindowMatching : public QObject {
    Q_OBJECT

private slots:
    void normalizes_process_names_data();
    void normalizes_process_names();
    void knows_browser_processes_data();
    void knows_browser_processes();
    void scores_matches_data();
    void scores_matches();
    void best_match_is_the_first_highest_at_two_or_more();
    void placement_target_data();
    void placement_target();
    void drift_against_the_target_data();
    void drift_against_the_target();
};

void TestWindowMatching::normalizes_process_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("executable") << "Transcribe.exe"
                                << "transcribe";
    QTest::newRow("upper case") << "Transcribe"
                                << "transcribe";
    QTest::newRow("digits kept, blanks dropped") << "Guitar Pro 8"
                                                 << "guitarpro8";
    QTest::newRow("only the trailing .exe") << "my.exe.tool.EXE"
                                            << "myexetool";
    QTest::newRow("dashes") << "firefox-esr"
                            << "firefoxesr";
    QTest::newRow("nothing comparable") << "---"
                                        << "";
}

void TestWindowMatching::normalizes_process_names()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(normalize_process_name(name), expected);
}

void TestWindowMatching::knows_browser_processes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("browser");
    QTest::newRow("windows executable") << "MSEdge.exe" << true;
    QTest::newRow("linux firefox") << "firefox-esr" << true;
    QTest::newRow("linux chrome") << "google-chrome-stable" << true;
    QTest::newRow("linux brave") << "brave-browser" << true;
    QTest::newRow("linux edge") << "microsoft-edge" << true;
    QTest::newRow("player") << "vlc" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWindowMatching::knows_browser_processes()
{
    QFETCH(QString, name);
    QFETCH(bool, browser);
    QCOMPARE(is_browser_process(name), browser);
}

void TestWindowMatching::scores_matches_data()
{
    QTest::addColumn<WindowRecord>("saved");
    QTest::addColumn<WindowRecord>("live");
    QTest::addColumn<int>("score");
    const QString vlc_path = QStringLiteral("C:\\Apps\\vlc.exe");
    QTest::newRow("path, process, title")
        << windows_record("vlc.exe", "Song", vlc_path)
        << windows_record("vlc.exe", "Song", "c:\\apps\\VLC.EXE") << 9;
    QTest::newRow("and class") << windows_record("vlc.exe", "Song", vlc_path, "Qt5")
                               << windows_record("vlc.exe", "Song", vlc_path, "Qt5") << 11;
    QTest::newRow("class compares exactly") << windows_record("vlc.exe", "", {}, "Qt5")
                                            << windows_record("vlc.exe", "", {}, "qt5") << 2;
    QTest::newRow("title inside another process's title")
        << windows_record("vlc.exe", "Song") << windows_record("mpv", "Song - mpv") << 1;
    QTest::newRow("title trimmed, case ignored")
        << windows_record("a", " SONG ") << windows_record("b", "song") << 3;
    QTest::newRow("process from app when no process name") << [] {
        WindowRecord record = windows_record("", "");
        record.app = "VLC";
        return record;
    }() << windows_record("vlc.exe", "x") << 2;
    // Names that normalise to nothing say nothing about the window.
    QTest::newRow("empty names never score")
        << windows_record("", "") << windows_record("", "") << 0;
    QTest::newRow("names of nothing comparable")
        << windows_record("...", "") << windows_record("--", "") << 0;
    QTest::newRow("empty title against any")
        << windows_record("a", "") << windows_record("b", "Song") << 0;
}

void TestWindowMatching::scores_matches()
{
    QFETCH(WindowRecord, saved);
    QFETCH(WindowRecord, live);
    QFETCH(int, score);
    QCOMPARE(score_window_match(saved, live), score);
    QCOMPARE(score_window_match(live, saved), score);
}

void TestWindowMatching::best_match_is_the_first_highest_at_two_or_more()
{
    const auto live = [](WindowHandle handle, const WindowRecord& record) {
        return LiveWindow{handle, 1, record};
    };
    const WindowRecord saved = windows_record("vlc.exe", "Song");
    const std::vector<LiveWindow> tied = {
        live(1, windows_record("mpv", "Song - mpv")), live(2, windows_record("vlc.exe", "Other")),
        live(3, windows_record("vlc.exe", "Another")), live(4, windows_record("vlc.exe", "Song"))};
    QCOMPARE(find_best_match(saved, tied)->handle, WindowHandle{4});
    const std::vector<LiveWindow> equal(tied.begin(), tied.begin() + 3);
    QCOMPARE(find_best_match(saved, equal)->handle, WindowHandle{2});
    const std::vector<LiveWindow> weak(tied.begin(), tied.begin() + 1);
    QCOMPARE(find_best_match(saved, weak), nullptr);
    QCOMPARE(find_best_match(saved, {}), nullptr);
}

void TestWindowMatching::placement_target_data()
{
    QTest::addColumn<QString>("show_cmd");
    QTest::addColumn<std::optional<EdgeRect>>("normal_rect");
    QTest::addColumn<std::optional<EdgeRect>>("current_rect");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<WindowState>("state");
    const EdgeRect normal{10, 20, 410, 320};
    const EdgeRect current{0, 0, 1920, 1080};
    QTest::newRow("normal: current rectangle")
        << "normal" << std::optional(normal) << std::optional(current) << QRect(0, 0, 1920, 1080)
        << WindowState::Normal;
    QTest::newRow("normal without current")
        << "normal" << std::optional(normal) << std::optional<EdgeRect>() << QRect(10, 20, 400, 300)
        << WindowState::Normal;
    QTest::newRow("maximized: normal rectangle")
        << "maximized" << std::optional(normal) << std::optional(current) << QRect(10, 20, 400, 300)
        << WindowState::Maximized;
    QTest::newRow("minimized") << "minimized" << std::optional(normal) << std::optional(current)
                               << QRect(10, 20, 400, 300) << WindowState::Minimized;
    QTest::newRow("hidden restores as normal")
        << "hidden" << std::optional(normal) << std::optional<EdgeRect>() << QRect(10, 20, 400, 300)
        << WindowState::Normal;
    // A layout captured on macOS has no rectangles: its position and size are what it saved.
    QTest::newRow("no rectangles: position and size")
        << "" << std::optional<EdgeRect>() << std::optional<EdgeRect>() << QRect(50, 60, 700, 500)
        << WindowState::Normal;
    QTest::newRow("inverted rectangle is at least 1 by 1")
        << "normal" << std::optional(EdgeRect{100, 100, 90, 100}) << std::optional<EdgeRect>()
        << QRect(100, 100, 1, 1) << WindowState::Normal;
}

void TestWindowMatching::placement_target()
{
    QFETCH(QString, show_cmd);
    QFETCH(std::optional<EdgeRect>, normal_rect);
    QFETCH(std::optional<EdgeRect>, current_rect);
    QFETCH(QRect, frame);
    QFETCH(WindowState, state);
    WindowRecord saved;
    saved.x = 50;
    saved.y = 60;
    saved.width = 700;
    saved.height = 500;
    if (!show_cmd.isEmpty())
        saved.show_cmd = show_cmd;
    saved.normal_rect = normal_rect;
    saved.current_rect = current_rect;
    const PlacementTarget target = korvane::placement_target(saved);
    QCOMPARE(target.frame, frame);
    QCOMPARE(target.state, state);
}

void TestWindowMatching::drift_against_the_target_data()
{
    QTest::addColumn<WindowRecord>("saved");
    QTest::addColumn<EdgeRect>("live_rect");
    QTest::addColumn<int>("drift");
    WindowRecord normal;
    normal.show_cmd = "normal";
    normal.normal_rect = EdgeRect{100, 100, 500, 400};
    normal.current_rect = normal.normal_rect;
    QTest::newRow("in place") << normal << EdgeRect{100, 100, 500, 400} << 0;
    QTest::newRow("right edge 25 off") << normal << EdgeRect{100, 100, 525, 400} << 25;
    QTest::newRow("moved left") << normal << EdgeRect{80, 100, 480, 400} << 20;
    WindowRecord mac;
    mac.app = "Preview";
    mac.x = 200;
    mac.y = 150;
    mac.width = 600;
    mac.height = 400;
    QTest::newRow("record with position only") << mac << EdgeRect{200, 150, 800, 550} << 0;
    QTest::newRow("record with position only, moved") << mac << EdgeRect{0, 0, 600, 400} << 200;
    // The move would put the window at the current rectangle, so that is what drift measures.
    WindowRecord snapped = normal;
    snapped.current_rect = EdgeRect{0, 0, 960, 1080};
    QTest::newRow("normal window measured at its current rectangle")
        << snapped << EdgeRect{0, 0, 960, 1080} << 0;
}

void TestWindowMatching::drift_against_the_target()
{
    QFETCH(WindowRecord, saved);
    QFETCH(EdgeRect, live_rect);
    QFETCH(int, drift);
    WindowRecord live;
    live.show_cmd = "normal";
    live.normal_rect = live_rect;
    live.current_rect = live_rect;
    QCOMPARE(window_drift(saved, live), drift);
}

KORVANE_TEST_MAIN(TestWindowMatching)
#include "tst_window_matching.moc"
