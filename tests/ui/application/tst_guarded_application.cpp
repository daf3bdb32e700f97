// The last guard against exceptions that escape event handlers and slots.

#include "support/log_capture.h"
#include "support/widget_test_main.h"
#include "ui/application/guarded_application.h"

#include <QTimer>

#include <stdexcept>

using namespace korvane;

namespace {

class ThrowingObject : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("database is locked");
        return QObject::event(event);
    }
};

GuardedApplication& application()
{
    return *static_cast<GuardedApplication*>(QCoreApplication::instance());
}

} // namespace

class TestGuardedApplication : public QObject {
    Q_OBJECT

private slots:
    void escaping_exception_is_logged_and_shown_once();
};

void TestGuardedApplication::escaping_exception_is_logged_and_shown_once()
{
    QStringList shown;
    application().set_error_reporter([&shown](const QString& message) {
        shown << message;
        // A failure while the box is up is logged, never shown as a second box.
        ThrowingObject again;
        QEvent nested(QEvent::User);
        QCoreApplication::sendEvent(&again, &nested);
    });
    test::LogCapture log;

    ThrowingObject object;
    QEvent event(QEvent::User);
    QVERIFY(!QCoreApplication::sendEvent(&object, &event));

    QCOMPARE(shown, QStringList{"database is locked"});
    QCOMPARE(log.messages("root")
                 .filter("Unhandled error in an event handler: database is locked")
                 .size(),
             2);

    // The program goes on: the next event is delivered as usual.
    bool delivered = false;
    QTimer::singleShot(0, &object, [&delivered] { delivered = true; });
    QTRY_VERIFY(delivered);
}

KORVANE_TEST_MAIN_WITH(GuardedApplication, TestGuardedApplication)
#include "tst_guarded_application.moc"
