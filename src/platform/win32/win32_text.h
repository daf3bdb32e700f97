#pragma once

#include <string>
#include <string_view>

// The ports speak UTF-8; Win32's wide ("W") functions speak UTF-16.
namespace korvane::platform::win32 {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);
// The system's own text for a Win32 error code, without the trailing line break.
std::string error_text(unsigned long error);

} // namespace korvane::platform::win32
