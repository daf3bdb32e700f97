#pragma once

#include <QString>

namespace korvane {

// The text as an AppleScript string literal, double quotes included: backslashes and double
// quotes are escaped, so a name can never end the literal and add script of its own.
QString applescript_string(const QString& text);

} // namespace korvane
