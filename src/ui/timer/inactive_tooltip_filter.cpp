#include "ui/timer/inactive_tooltip_filter.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace korvane {

InactiveTooltipFilter::InactiveTooltipFilter(QWidget& window)
    : QObject(&window)
    , window_(window)
{
}

void InactiveTooltipFilter::install(QWidget& window)
{
    window.setAttribute(Qt::WA_AlwaysShowToolTips);
    auto* filter = new InactiveTooltipFilter(window);
    for (QWidget* child : window.findChildren<QWidget*>())
        child->installEventFilter(filter);
}

bool InactiveTooltipFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || window_.isActiveWindow())
        return false;
    auto* child = qobject_cast<QWidget*>(watched);
    if (!child || child->toolTip().isEmpty())
        return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), child->toolTip(), child);
    return true;
}

} // namespace korvane
