#include "core/utils/windows_paths.h"

namespace korvane {

namespace {

bool is_separator(QChar c)
{
    return c == u'\\' || c == u'/';
}

} // namespace

bool is_absolute_windows_path(const QString& path)
{
    const bool drive_root =
        path.size() >= 3 && path[0].isLetter() && path[1] == u':' && is_separator(path[2]);
    const bool network = path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
    return drive_root || network;
}

QString windows_file_name(const QString& path)
{
    return path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1);
}

QString windows_join(const QString& directory, const QString& name)
{
    if (!directory.isEmpty() && is_separator(directory.back()))
        return directory + name;
    return directory + u'\\' + name;
}

} // namespace korvane
