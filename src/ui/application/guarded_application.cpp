#include "ui/application/guarded_application.h"

#include "core/logging.h"

#include <QMessageBox>

#include <exception>

namespace korvane {

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , reporter_([](const QString& message) {
        QMessageBox::critical(
            nullptr, QStringLiteral("Unexpected Error"),
            QStringLiteral("Korvane could not finish what it was doing:\n%1").arg(message));
    })
{
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        _report(QString::fromUtf8(error.what()));
    } catch (...) {
        _report(QStringLiteral("unknown error"));
    }
    return false;
}

void GuardedApplication::_report(const QString& message)
{
    logging::get_logger().error(
        QStringLiteral("Unhandled error in an event handler: %1").arg(message));
    // The box runs its own event loop; a second failure meanwhile is only logged.
    if (reporting_ || !reporter_)
        return;
    reporting_ = true;
    try {
        reporter_(message);
    } catch (...) {
        logging::get_logger().error(QStringLiteral("The error box itself failed"));
    }
    reporting_ = false;
}

} // namespace korvane
