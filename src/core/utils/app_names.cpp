#include "core/utils/app_names.h"

#include "core/utils/apple_script.h"
#include "core/utils/system_adapter.h"

#include <QSet>

namespace korvane {

namespace {

constexpr std::chrono::seconds QUERY_TIME_LIMIT{2};

} // namespace

QString normalize_app_name_key(const QString& name)
{
    QString key;
    for (const QChar c : name.toLower()) {
        if (c >= u'a' && c <= u'z')
            key += c;
    }
    return key;
}

std::optional<QString> get_app_bundle_id(const QString& app_name)
{
    SystemAdapter& system = system_adapter();
    if (system.platform() != Platform::MacOS || app_name.isEmpty())
        return std::nullopt;
    const QString script = QStringLiteral("try\n"
                                          "    tell application %1\n"
                                          "        return id\n"
                                          "    end tell\n"
                                          "on error\n"
                                          "    return \"\"\n"
                                          "end try")
                               .arg(applescript_string(app_name));
    try {
        const CommandOutcome outcome = system.run_command(
            QStringLiteral("osascript"), {QStringLiteral("-e"), script}, QUERY_TIME_LIMIT);
        const QString bundle_id = outcome.standard_output.trimmed();
        if (outcome.succeeded() && !bundle_id.isEmpty())
            return bundle_id;
    } catch (const SystemCallError&) {
    }
    return std::nullopt;
}

QString canonical_app_id(const QString& name)
{
    if (const std::optional<QString> bundle_id = get_app_bundle_id(name))
        return QStringLiteral("bundle:") + bundle_id->toLower();
    return QStringLiteral("name:") + normalize_app_name_key(name);
}

bool is_browser_app(const QString& name)
{
    static const QSet<QString> browsers = {
        QStringLiteral("google chrome"), QStringLiteral("arc"),      QStringLiteral("edge"),
        QStringLiteral("brave"),         QStringLiteral("opera"),    QStringLiteral("chrome"),
        QStringLiteral("msedge"),        QStringLiteral("safari"),   QStringLiteral("firefox"),
        QStringLiteral("vivaldi"),       QStringLiteral("chromium"), QStringLiteral("iexplore")};
    QString key = name.toLower();
    if (key.endsWith(u".exe"))
        key.chop(4);
    return browsers.contains(key);
}

} // namespace korvane
