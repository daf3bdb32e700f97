#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace korvane {

// Starts the program afresh in place of the running process: the same executable, command-line
// arguments and working directory as at start. Captured once in main(), before anything can
// change the working directory or Qt takes its own options out of argv.
class ProcessRestart {
public:
    ProcessRestart(int argc, char** argv);

    const QStringList& arguments() const { return arguments_; }
    const QString& working_dir() const { return working_dir_; }

    // Runs before the new start replaces this process (a lock on the library to release).
    void add_release_step(std::function<void()> step);

    // Runs the release steps, then replaces the process. Returns only on failure, by throwing
    // std::runtime_error with the system's reason; the release steps have run by then.
    void restart();

private:
    QString program_;
    QStringList arguments_; // without the program name
    QString working_dir_;
    std::vector<std::function<void()>> release_steps_;
};

} // namespace korvane
