#include "window_management/desktop_processes.h"

#include "window_management/window_matching.h"

#include <map>
#include <optional>

namespace korvane {

namespace {

struct DisplayName {
    QString host;
    QString number;
    bool operator==(const DisplayName&) const = default;
};

std::optional<DisplayName> parse_display(const QString& name)
{
    const qsizetype colon = name.lastIndexOf(u':');
    if (colon < 0)
        return std::nullopt;
    QString host = name.left(colon);
    if (host == QLatin1String("unix"))
        host.clear();
    QString number = name.mid(colon + 1);
    number = number.left(number.indexOf(u'.')); // the screen does not matter
    if (number.isEmpty())
        return std::nullopt;
    return DisplayName{host, number};
}

} // namespace

bool same_display(const QString& a, const QString& b)
{
    const std::optional<DisplayName> first = parse_display(a.trimmed());
    return first && first == parse_display(b.trimmed());
}

bool on_this_desktop(const ProcessEntry& process, bool shows_window_here, const DesktopSession& own)
{
    if (!process.session.isEmpty() && !own.session.isEmpty() && process.session != own.session)
        return false;
    return shows_window_here || !process.display || same_display(*process.display, own.display);
}

std::set<qint64> with_descendants(const std::set<qint64>& roots,
                                  const std::vector<ProcessEntry>& processes)
{
    std::set<qint64> found = roots;
    if (roots.empty())
        return found;
    std::multimap<qint64, qint64> children;
    for (const ProcessEntry& process : processes) {
        if (process.parent_pid > 0 && process.parent_pid != process.pid)
            children.emplace(process.parent_pid, process.pid);
    }
    std::vector<qint64> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        const qint64 parent = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (found.insert(it->second).second)
                pending.push_back(it->second);
        }
    }
    return found;
}

bool AppProcesses::owns_window(const LiveWindow& window) const
{
    if (window.pid > 0 && pids.count(window.pid))
        return true;
    if (names.count(record_process_key(window.record)))
        return true;
    const QString class_key = normalize_process_name(window.record.class_name.value_or(QString()));
    return !class_key.isEmpty() && names.count(class_key);
}

bool AppProcesses::named_process(const ProcessEntry& process) const
{
    return names.count(normalize_process_name(process.name)) > 0;
}

} // namespace korvane
