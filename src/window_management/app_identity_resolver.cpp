#include "window_management/app_identity_resolver.h"

#include "core/utils/app_names.h"
#include "window_management/window_matching.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace korvane {

namespace {

AppIdentity found(const QString& process_name, const QString& source)
{
    return {process_name, source, nlohmann::ordered_json::object()};
}

// The running name for a candidate: the candidate itself when it is listed so, else the listed
// name it normalises to (the last listed wins among names that normalise alike).
std::optional<QString> running_name(const QString& candidate, const QStringList& running,
                                    const std::map<QString, QString>& by_key)
{
    if (candidate.isEmpty())
        return std::nullopt;
    if (running.contains(candidate))
        return candidate;
    const QString key = normalize_process_name(candidate);
    if (key.isEmpty())
        return std::nullopt;
    const auto it = by_key.find(key);
    if (it == by_key.end())
        return std::nullopt;
    return it->second;
}

// A browser by its display name ("Google Chrome") or by its executable on any platform
// ("firefox-esr").
bool is_any_browser(const QString& name)
{
    return is_browser_app(name) || is_browser_process(name);
}

// Among the processes of the windows that appeared, one whose name is like the application's
// ("MuseScore4" for "MuseScore"); the first such that no other application claimed.
std::optional<AppIdentity> from_new_windows(const QString& key_norm, const QStringList& processes,
                                            const std::set<QString>& claimed)
{
    if (key_norm.isEmpty())
        return std::nullopt;
    for (const QString& name : processes) {
        const QString norm = normalize_process_name(name);
        if (norm.isEmpty() || claimed.count(norm))
            continue;
        if (norm.contains(key_norm) || key_norm.contains(norm))
            return found(name, QStringLiteral("window_diff_disambiguated"));
    }
    return std::nullopt;
}

// An identity learned before new windows needed to be plausible.
bool trusted(const AppIdentity& learned)
{
    return learned.source != QLatin1String("window_diff");
}

} // namespace

QString configured_app_key(const QString& configured_app_name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    const bool absolute = configured_app_name.startsWith(QLatin1Char('/')) ||
                          configured_app_name.startsWith(QLatin1String("\\\\")) ||
                          drive.match(configured_app_name).hasMatch();
    if (!absolute)
        return configured_app_name;
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    const QStringList parts = configured_app_name.split(separators, Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

std::optional<AppIdentity> resolve_identity(const QString& key, const IdentityEvidence& evidence)
{
    if (key.isEmpty())
        return std::nullopt;
    std::map<QString, QString> by_key;
    for (const QString& name : evidence.running) {
        const QString norm = normalize_process_name(name);
        if (!norm.isEmpty())
            by_key[norm] = name;
    }

    if (evidence.launched && !evidence.launched->isEmpty())
        return found(*evidence.launched, QStringLiteral("launch"));

    const std::optional<QString> by_name = running_name(key, evidence.running, by_key);
    if (evidence.learned && trusted(*evidence.learned)) {
        const std::optional<QString> learned =
            running_name(evidence.learned->process_name, evidence.running, by_key);
        // A learned process that shows no window (a helper left behind, say) gives way to the
        // configured name itself when that runs.
        if (learned && (!by_name || *by_name == *learned ||
                        evidence.with_visible_window.count(normalize_process_name(*learned)))) {
            return found(*learned, evidence.learned->source.value_or(QStringLiteral("cache")));
        }
    }
    if (by_name)
        return found(*by_name, QStringLiteral("name_match"));

    for (const QString& alias : evidence.aliases) {
        if (const auto name = running_name(alias, evidence.running, by_key))
            return found(*name, QStringLiteral("alias_match"));
    }

    for (const QString& name : evidence.by_window_class) {
        if (!evidence.claimed.count(normalize_process_name(name)))
            return found(name, QStringLiteral("window_class"));
    }

    if (is_any_browser(key) ||
        std::any_of(evidence.aliases.begin(), evidence.aliases.end(), is_any_browser)) {
        for (const QString& name : evidence.running) {
            if (is_any_browser(name))
                return found(name, QStringLiteral("browser_substitution"));
        }
    }

    if (evidence.new_window_processes) {
        return from_new_windows(normalize_process_name(key), *evidence.new_window_processes,
                                evidence.claimed);
    }
    return std::nullopt;
}

} // namespace korvane
