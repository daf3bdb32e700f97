#include "core/utils/paths.h"

#include <QDir>

#include <algorithm>

namespace korvane {

namespace {

// Digits after the last dot ("Etude No.1", "Sonata Op.27") number the piece: they are part of
// the name, not an extension.
bool is_number(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

bool is_web_link(const QString& path)
{
    return path.startsWith(u"http://") || path.startsWith(u"https://") || path.startsWith(u"www.");
}

QString path_file_name(const QString& path)
{
    qsizetype separator = path.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    separator = std::max(separator, path.lastIndexOf(u'\\'));
#endif
    return path.mid(separator + 1);
}

QString path_extension(const QString& path)
{
    const QString name = path_file_name(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || is_number(QStringView(name).mid(dot + 1)))
        return {};
    for (qsizetype i = 0; i < dot; ++i) {
        if (name[i] != u'.')
            return name.mid(dot).toLower();
    }
    return {};
}

QString path_suffix(const QString& path)
{
    const QString name = path_file_name(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1 || is_number(QStringView(name).mid(dot + 1)))
        return {};
    return name.mid(dot);
}

QString path_stem(const QString& path)
{
    const QString name = path_file_name(path);
    return name.left(name.size() - path_suffix(name).size());
}

QString make_absolute(const QString& path)
{
    // The current directory is asked for only when it is needed: that costs a system call.
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    return QDir::toNativeSeparators(QDir::cleanPath(absolute));
}

} // namespace korvane
