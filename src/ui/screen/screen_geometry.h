#pragma once

#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// Keeping windows on a present screen. Every rectangle here is in global screen coordinates
// (device-independent pixels); "available" is a screen's area less its task bar or dock.
namespace korvane {

// The available area of the screen the widget is on, or of the primary screen when it is on
// none. Empty when the application has no screen at all.
QRect get_available_screen_geometry(const QWidget* widget);

// width and height, each cut to at most max_fraction of the available width and height (each
// limit rounded down to a whole pixel).
QSize cap_size_to_area(const QRect& available, int width, int height, double max_fraction = 0.9);
QSize cap_size_to_screen(const QWidget* widget, int width, int height, double max_fraction = 0.9);

// Where a window at `current` has to go to be usable: nothing when it fits the available area
// and its top-left corner lies inside it (a window hanging off the right or bottom is left
// alone); otherwise the default size, capped, centred in the available area.
std::optional<QRect> relocated_geometry(const QRect& current, const QRect& available,
                                        int default_width, int default_height,
                                        double max_fraction = 0.9);

// Applies relocated_geometry() to the widget; called right after its saved geometry was restored.
void ensure_geometry_on_screen(QWidget* widget, int default_width, int default_height,
                               double max_fraction = 0.9);

} // namespace korvane
