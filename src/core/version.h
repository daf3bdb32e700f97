#pragma once

namespace korvane {

// The one place that spells the program's version; CMake reads it for the project version.
inline constexpr char APP_VERSION[] = "1.3.3";

} // namespace korvane
