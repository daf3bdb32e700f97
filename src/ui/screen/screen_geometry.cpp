#include "ui/screen/screen_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace korvane {

namespace {

int floor_half(int value)
{
    return static_cast<int>(std::floor(value / 2.0));
}

} // namespace

QRect get_available_screen_geometry(const QWidget* widget)
{
    // QWidget::screen() already falls back from the window's screen to the one under its
    // centre and then to the primary screen.
    QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize cap_size_to_area(const QRect& available, int width, int height, double max_fraction)
{
    const int max_width = static_cast<int>(std::floor(available.width() * max_fraction));
    const int max_height = static_cast<int>(std::floor(available.height() * max_fraction));
    return {std::min(width, max_width), std::min(height, max_height)};
}

QSize cap_size_to_screen(const QWidget* widget, int width, int height, double max_fraction)
{
    return cap_size_to_area(get_available_screen_geometry(widget), width, height, max_fraction);
}

std::optional<QRect> relocated_geometry(const QRect& current, const QRect& available,
                                        int default_width, int default_height, double max_fraction)
{
    const bool fits =
        current.width() <= available.width() && current.height() <= available.height();
    if (fits && available.contains(current.topLeft()))
        return std::nullopt;

    const QSize size = cap_size_to_area(available, default_width, default_height, max_fraction);
    const int left = available.left() + floor_half(available.width() - size.width());
    const int top = available.top() + floor_half(available.height() - size.height());
    return QRect(QPoint(left, top), size);
}

void ensure_geometry_on_screen(QWidget* widget, int default_width, int default_height,
                               double max_fraction)
{
    const QRect available = get_available_screen_geometry(widget);
    if (available.isEmpty())
        return;
    if (const auto target = relocated_geometry(widget->geometry(), available, default_width,
                                               default_height, max_fraction))
        widget->setGeometry(*target);
}

} // namespace korvane
