#pragma once

#include <QtGlobal>

#include <optional>

namespace korvane {

// What the practice window asks of the library window. The library window implements it; the
// practice window works without one (its Library action is then disabled).
class LibraryLink {
public:
    virtual ~LibraryLink() = default;

    // Shows, raises and activates the library window with that playlist loaded, if any.
    virtual void show_library(std::optional<qint64> playlist_id) = 0;
    // The playlists' order or names changed here.
    virtual void refresh_playlists() = 0;
    // The Help menu's quick-start entry: the library's welcome panel.
    virtual void show_quick_start() = 0;
    // The practice window closes: the library window goes too.
    virtual void hide_library() = 0;
};

} // namespace korvane
