#pragma once

#include "core/database/window_records.h"
#include "window_management/window_system.h"

#include <QRect>
#include <QString>

#include <vector>

// The rules by which saved window records meet live windows: process names compared alike,
// the match score, the rectangle a window is put back to and how far it has drifted from it.
namespace korvane {

// Lower-cased, a trailing ".exe" dropped, only the runs of a-z and 0-9 kept: "Transcribe.exe"
// and "transcribe" both give "transcribe", "Guitar Pro 8" gives "guitarpro8".
QString normalize_process_name(const QString& name);

// Whether the process name (compared normalised) is a web browser's: the Windows executables and
// the Linux ones (firefox-esr, chromium, google-chrome, brave-browser, ...).
bool is_browser_process(const QString& name);

// The normalised process name of a record: its process_name, else its app.
QString record_process_key(const WindowRecord& record);

// Same executable path 4, same process 2, same class 2, same title 3 (else one title inside the
// other 1). Empty values never score.
int score_window_match(const WindowRecord& saved, const WindowRecord& candidate);

// The first candidate with the highest score, if that score is at least 2. Several saved records
// may share one window.
const LiveWindow* find_best_match(const WindowRecord& saved,
                                  const std::vector<LiveWindow>& candidates);

struct PlacementTarget {
    QRect frame;
    WindowState state = WindowState::Normal;
};

// Where a window goes back to: for a normal window its current rectangle, else its normal one;
// for the other states the other way round; a record without rectangles (a layout captured on
// macOS) from its x, y, width and height, or at 0, 0, 800 by 600 when it has no size either. The
// size is at least 1 by 1.
PlacementTarget placement_target(const WindowRecord& saved);

// The largest difference, in pixels, of any edge of the live window from the rectangle that
// restoring the saved record would put it to; the live rectangle is read the same way.
int window_drift(const WindowRecord& saved, const WindowRecord& live);

} // namespace korvane
