#include "core/app_paths.h"

#include <QDir>

#include <stdexcept>

namespace korvane {

namespace {

QString data_dir_location()
{
    const QString home = QDir::homePath();
#if defined(Q_OS_MACOS)
    return QDir(home).filePath(QStringLiteral("Library/Application Support/Korvane"));
#elif defined(Q_OS_WIN)
    const QString appdata = qEnvironmentVariable("APPDATA");
    return QDir(appdata.isEmpty() ? home : appdata).filePath(QStringLiteral("Korvane"));
#else
    return QDir(home).filePath(QStringLiteral(".local/share/Korvane"));
#endif
}

} // namespace

QString app_data_dir()
{
    const QString dir = QDir::cleanPath(data_dir_location());
    if (!QDir().mkpath(dir))
        throw std::runtime_error("Cannot create the data directory " + dir.toStdString());
    return dir;
}

QString default_database_path()
{
    return QDir(app_data_dir()).filePath(QStringLiteral("library.sqlite3"));
}

} // namespace korvane
