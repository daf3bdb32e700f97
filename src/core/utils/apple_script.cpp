/*
 * Builds a quoted AppleScript string literal; backslashes are doubled first, so those added for
 * quotes stay single.
 */
#include "core/utils/apple_script.h"

namespace korvane {

QString applescript_string(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

} // namespace korvane
