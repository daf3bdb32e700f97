// restart_probe ARGUMENTS...
//
// First launch: writes a preference through a settings object kept open (as the windows keep
// theirs), leaves its working directory and restarts itself, releasing a lock file named by the
// environment variable RESTART_PROBE_LOCK on the way. Second launch: prints its arguments, its
// working directory, the preference it finds and whether it could take the lock, one per line.

#include "core/preferences.h"
#include "core/utils/process_restart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <cstdio>
#include <exception>

using namespace korvane;

namespace {

void print_line(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv)
{
    ProcessRestart restart(argc, argv);
    QCoreApplication app(argc, argv);
    QLockFile lock(qEnvironmentVariable("RESTART_PROBE_LOCK"));
    const bool locked = lock.tryLock(0);
    const std::unique_ptr<QSettings> settings = prefs::open_scope(prefs::scope::PRACTICE_WINDOW);
    const int starts = settings->value(QStringLiteral("probe_starts"), 0).toInt();
    // Counted outside the preferences, so that a lost preference ends in a report, not a loop.
    QFile launches(QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("launches")));
    const bool first_launch = !launches.exists();
    launches.open(QIODevice::WriteOnly);
    launches.close();
    if (first_launch) {
        settings->setValue(QStringLiteral("probe_starts"), 1);
        QDir::setCurrent(QDir::rootPath());
        restart.add_release_step([&lock] { lock.unlock(); });
        restart.add_release_step(prefs::sync_all_scopes);

        try {
            restart.restart();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "restart_probe: %s\n", error.what());
        }
        return 1;
    }
    for (int i = 1; i < argc; ++i)
        print_line(QStringLiteral("argument: ") + QString::fromLocal8Bit(argv[i]));
    print_line(QStringLiteral("directory: ") + QDir::currentPath());
    print_line(QStringLiteral("starts: %1").arg(starts));
    print_line(QStringLiteral("lock taken: %1").arg(locked ? "yes" : "no"));
    return 0;
}
