#pragma once

#include <QObject>

class QWidget;

// Shows a child's tooltip while its window is not the active one: the timer floats over another
// program that has the focus, and its buttons must still explain themselves. Qt sends no tooltip
// request to an inactive window unless it has Qt::WA_AlwaysShowToolTips, which `install` sets.
namespace korvane {

class InactiveTooltipFilter : public QObject {
    Q_OBJECT

public:
    // Filters every child `window` has now.
    static void install(QWidget& window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit InactiveTooltipFilter(QWidget& window);

    QWidget& window_;
};

} // namespace korvane
