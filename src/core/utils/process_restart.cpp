#include "core/utils/process_restart.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace korvane {

namespace {

// The running executable itself, even when argv[0] was a bare name found through PATH or a
// path relative to a directory that was left since.
QString running_executable(const char* argv0)
{
#ifdef Q_OS_LINUX
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!self.isEmpty())
        return self;
#endif
    return QFile::decodeName(argv0);
}

} // namespace

ProcessRestart::ProcessRestart(int argc, char** argv)
    : program_(running_executable(argc > 0 ? argv[0] : ""))
    , working_dir_(QDir::currentPath())
{
    for (int i = 1; i < argc; ++i)
        arguments_ << QFile::decodeName(argv[i]);
}

void ProcessRestart::add_release_step(std::function<void()> step)
{
    release_steps_.push_back(std::move(step));
}

void ProcessRestart::restart()
{
    for (const std::function<void()>& step : release_steps_)
        step();
    release_steps_.clear();
#ifdef Q_OS_UNIX
    if (!QDir::setCurrent(working_dir_)) {
        throw std::runtime_error(
            QStringLiteral("cannot return to %1").arg(working_dir_).toLocal8Bit().toStdString());
    }
    std::vector<QByteArray> encoded;
    encoded.push_back(QFile::encodeName(program_));
    for (const QString& argument : arguments_)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& item : encoded)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    ::execv(argv.front(), argv.data());
    throw std::runtime_error(std::strerror(errno));
#else
    // Where a process cannot be replaced, the new start runs beside this one, which then ends.
    if (!QProcess::startDetached(program_, arguments_, working_dir_))
        throw std::runtime_error("the program could not be started again");
    std::_Exit(0);
#endif
}

} // namespace korvane
