#pragma once

#include <QApplication>

#include <functional>

namespace korvane {

// The program's application object. An exception that escapes an event handler or slot would
// end the program inside Qt; this last guard catches it in notify(), logs it and tells the user
// once, and the event counts as not handled. Handlers still catch what they expect themselves.
class GuardedApplication : public QApplication {
    Q_OBJECT

public:
    GuardedApplication(int& argc, char** argv);

    // Shows the message to the user; the default is an error box. Tests put a recorder here.
    using ErrorReporter = std::function<void(const QString& message)>;
    void set_error_reporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void _report(const QString& message);

    ErrorReporter reporter_;
    bool reporting_ = false;
};

} // namespace korvane
