/*
 * Gives the test process a throw-away home and opens test stores in temporary directories of their
 * own. isolate_process() creates the home once, points the environment and QSettings into it and
 * has it deleted at exit. isolated_home() is empty before that call.
 */
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace korvane::test {

namespace {

QTemporaryDir* home_dir = nullptr;

void remove_home()
{
    delete home_dir;
    home_dir = nullptr;
}

} // namespace

void isolate_process()
{
    if (home_dir)
        return;
    home_dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/korvane-test-XXXXXX"));
    std::atexit(remove_home);
    const QString home = home_dir->path();
    const auto set_dir = [&home](const char* variable, const QString& sub) {
        const QString dir = home + u'/' + sub;
        QDir().mkpath(dir);
        qputenv(variable, dir.toLocal8Bit());
        return dir;
    };
    qputenv("HOME", home.toLocal8Bit());
    const QString config = set_dir("XDG_CONFIG_HOME", QStringLiteral(".config"));
    set_dir("XDG_DATA_HOME", QStringLiteral(".local/share"));
    set_dir("XDG_CACHE_HOME", QStringLiteral(".cache"));
    // The XDG rules want the runtime directory open to its owner alone.
    QFile::setPermissions(set_dir("XDG_RUNTIME_DIR", QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

QString isolated_home()
{
    return home_dir ? home_dir->path() : QString();
}

TemporaryStore::TemporaryStore()
    : path_(dir_.filePath(QStringLiteral("library.sqlite3")))
    , store_(std::make_unique<Store>(path_))
{
}

void TemporaryStore::reopen()
{
    // The old Store is destroyed first; assigning directly would build the new one while the old
    // still existed.
    store_.reset();
    store_ = std::make_unique<Store>(path_);
}

} // namespace korvane::test
