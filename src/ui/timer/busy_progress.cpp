#include "ui/timer/busy_progress.h"

#include <QCoreApplication>

namespace korvane {

std::unique_ptr<QProgressDialog> show_busy_progress(QWidget* parent, const QString& title,
                                                    const QString& text)
{
    auto progress = std::make_unique<QProgressDialog>(text, QString(), 0, 0, parent);
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    progress->setCancelButton(nullptr);
    progress->setMinimumDuration(0);
    progress->setValue(0);
    progress->show();
    progress->raise();
    progress->activateWindow();
    QCoreApplication::processEvents();
    return progress;
}

} // namespace korvane
