#pragma once

#include <cstdint>

// The plain types that every platform port speaks: no Qt, no JSON, so that a platform layer can
// be built with nothing but its own system headers.
namespace korvane::platform {

// A rectangle on the desktop in physical pixels of the virtual screen (the origin is the primary
// monitor's top-left corner; other monitors may lie at negative coordinates). The right and
// bottom edges are exclusive, as Win32's RECT has them: width is right - left.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// A platform's window id (an X11 window, a Win32 HWND as a number); never stored.
using WindowId = std::uint64_t;

// A process id; 0 means unknown.
using ProcessId = std::int64_t;

} // namespace korvane::platform
