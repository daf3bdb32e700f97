#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <vector>

// The formats that cross the window-management boundary and are stored in the library: window
// records (a saved layout is a JSON array of them), the timer window's own record and its
// per-item positions, and the learned identity of a configured application. Readers never rely
// on member order; members this program does not know are kept and written back.
namespace korvane {

// left, top, right, bottom in screen pixels.
using EdgeRect = std::array<int, 4>;

struct MonitorInfo {
    std::optional<QString> device_name;
    std::optional<EdgeRect> monitor_rect;
    std::optional<EdgeRect> work_rect;
    nlohmann::ordered_json extras = nlohmann::ordered_json::object();

    bool operator==(const MonitorInfo&) const = default;
};

// One captured window. The common members are always written; the macOS members (app_display,
// app_id) and the Windows members (process_name ... dpi) only when present.
struct WindowRecord {
    QString app;   // macOS: the name given to the capture; Windows: the executable name
    QString title; // may be empty on macOS
    int x = 0;     // top-left corner and size in screen pixels
    int y = 0;
    int width = 0;
    int height = 0;
    std::optional<int> index; // macOS: 1-based in the app's window list; Windows: 0

    std::optional<QString> app_display;
    std::optional<QString> app_id;

    std::optional<QString> process_name;
    std::optional<QString> process_path;
    std::optional<QString> class_name;
    std::optional<QString> show_cmd; // "normal", "maximized", "minimized" or "hidden"
    std::optional<EdgeRect> normal_rect;
    std::optional<EdgeRect> current_rect;
    std::optional<MonitorInfo> monitor; // all members absent: the monitor was unknown
    std::optional<int> dpi;

    nlohmann::ordered_json extras = nlohmann::ordered_json::object();

    bool operator==(const WindowRecord&) const = default;

    // Throws ValueError when the value is not an object or a known member has the wrong type or
    // a number that does not fit an int.
    static WindowRecord from_json(const nlohmann::ordered_json& value);
    nlohmann::ordered_json to_json() const;
};

// Reads a saved layout (a JSON array of window records). Throws ValueError, also on text that
// is not stored JSON; one unreadable record refuses the whole layout.
std::vector<WindowRecord> parse_window_records(const nlohmann::ordered_json& value);
std::vector<WindowRecord> parse_window_records(const QString& text);
nlohmann::ordered_json window_records_to_json(const std::vector<WindowRecord>& records);

// Gives `new_app` to every record of a stored layout whose "app" is exactly `old_app` and leaves
// everything else as written, records this program cannot read included. False when `layout` is
// not a layout (the timer positions, for one) or names no such record.
bool rename_app_in_layout(nlohmann::ordered_json& layout, const QString& old_app,
                          const QString& new_app);

// The timer window's own entry in a saved layout; every restore skips it.
inline constexpr char COMPACT_TIMER_APP[] = "CompactTimer";

WindowRecord make_compact_timer_record(const QRect& geometry);
bool is_compact_timer_record(const WindowRecord& record);

enum class TimerForm { Compact, Expanded };

// The timer window's last position in each of its forms for one asset or collection (the
// "compact_timer" snapshot).
struct CompactTimerPositions {
    std::optional<int> compact_x;
    std::optional<int> compact_y;
    std::optional<int> expanded_x;
    std::optional<int> expanded_y;
    nlohmann::ordered_json extras = nlohmann::ordered_json::object();

    bool operator==(const CompactTimerPositions&) const = default;

    std::optional<QPoint> position(TimerForm form) const;
    // Changes only the pair of that form.
    void set_position(TimerForm form, const QPoint& position);

    // Throws ValueError.
    static CompactTimerPositions from_json(const nlohmann::ordered_json& value);
    nlohmann::ordered_json to_json() const;
};

// The running process that a configured application turned out to be, and how it was found
// ("name_match", "alias_match", "browser_substitution", "window_diff",
// "window_diff_disambiguated"; older records may carry none).
struct AppIdentity {
    QString process_name;
    std::optional<QString> source;
    nlohmann::ordered_json extras = nlohmann::ordered_json::object();

    bool operator==(const AppIdentity&) const = default;

    // Throws ValueError.
    static AppIdentity from_json(const nlohmann::ordered_json& value);
    nlohmann::ordered_json to_json() const;
};

} // namespace korvane
