#include "window_management/window_matching.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace korvane {

namespace {

EdgeRect edges_of(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QString trimmed_lower(const std::optional<QString>& text)
{
    return text ? text->trimmed().toLower() : QString();
}

bool both_equal(const std::optional<QString>& a, const std::optional<QString>& b,
                Qt::CaseSensitivity sensitivity)
{
    return a && b && !a->isEmpty() && !b->isEmpty() && a->compare(*b, sensitivity) == 0;
}

WindowState state_of(const WindowRecord& record)
{
    const QString show = record.show_cmd.value_or(QStringLiteral("normal"));
    if (show == QLatin1String("maximized"))
        return WindowState::Maximized;
    if (show == QLatin1String("minimized"))
        return WindowState::Minimized;
    return WindowState::Normal;
}

// The rectangle restoring uses, as edges: the current one first for a normal window, the normal
// one first otherwise, the record's position and size next, 0, 0, 800 by 600 last.
EdgeRect target_edges(const WindowRecord& record, WindowState state)
{
    const auto& first = state == WindowState::Normal ? record.current_rect : record.normal_rect;
    const auto& second = state == WindowState::Normal ? record.normal_rect : record.current_rect;
    if (first)
        return *first;
    if (second)
        return *second;
    if (record.width > 0 && record.height > 0)
        return {record.x, record.y, record.x + record.width, record.y + record.height};
    // Nothing tells where the window was: a plain window at the origin, not a 1-pixel one.
    return {0, 0, 800, 600};
}

} // namespace

QString normalize_process_name(const QString& name)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString lowered = name.toLower();
    if (lowered.endsWith(QLatin1String(".exe")))
        lowered.chop(4);
    return lowered.remove(others);
}

bool is_browser_process(const QString& name)
{
    static const std::array<QString, 18> browsers = {
        "brave",           "opera",         "chrome",
        "msedge",          "firefox",       "vivaldi",
        "iexplore",        "firefoxesr",    "chromium",
        "chromiumbrowser", "googlechrome",  "googlechromestable",
        "bravebrowser",    "microsoftedge", "microsoftedgestable",
        "operastable",     "vivaldistable", "librewolf"};
    const QString key = normalize_process_name(name);
    return !key.isEmpty() && std::find(browsers.begin(), browsers.end(), key) != browsers.end();
}

QString record_process_key(const WindowRecord& record)
{
    const QString name =
        record.process_name && !record.process_name->isEmpty() ? *record.process_name : record.app;
    return normalize_process_name(name);
}

int score_window_match(const WindowRecord& saved, const WindowRecord& candidate)
{
    int score = 0;
    if (both_equal(saved.process_path, candidate.process_path, Qt::CaseInsensitive))
        score += 4;
    const QString saved_process = record_process_key(saved);
    if (!saved_process.isEmpty() && saved_process == record_process_key(candidate))
        score += 2;
    if (both_equal(saved.class_name, candidate.class_name, Qt::CaseSensitive))
        score += 2;
    const QString saved_title = trimmed_lower(saved.title);
    const QString live_title = trimmed_lower(candidate.title);
    if (!saved_title.isEmpty() && !live_title.isEmpty()) {
        if (saved_title == live_title)
            score += 3;
        else if (saved_title.contains(live_title) || live_title.contains(saved_title))
            score += 1;
    }
    return score;
}

const LiveWindow* find_best_match(const WindowRecord& saved,
                                  const std::vector<LiveWindow>& candidates)
{
    const LiveWindow* best = nullptr;
    int best_score = -1;
    for (const LiveWindow& candidate : candidates) {
        const int score = score_window_match(saved, candidate.record);
        if (score > best_score) {
            best = &candidate;
            best_score = score;
        }
    }
    return best_score >= 2 ? best : nullptr;
}

PlacementTarget placement_target(const WindowRecord& saved)
{
    const WindowState state = state_of(saved);
    const EdgeRect edges = target_edges(saved, state);
    const int width = std::max(1, edges[2] - edges[0]);
    const int height = std::max(1, edges[3] - edges[1]);
    return {QRect(edges[0], edges[1], width, height), state};
}

int window_drift(const WindowRecord& saved, const WindowRecord& live)
{
    const PlacementTarget target = placement_target(saved);
    const EdgeRect wanted = edges_of(target.frame);
    const EdgeRect actual = target_edges(live, target.state);
    int drift = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        drift = std::max(drift, std::abs(wanted[i] - actual[i]));
    return drift;
}

} // namespace korvane
