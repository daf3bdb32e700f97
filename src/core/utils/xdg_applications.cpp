#include "core/utils/xdg_applications.h"

#include "core/utils/kinds.h"
#include "core/utils/system_adapter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
#include <set>

namespace korvane {

namespace {

constexpr std::chrono::seconds QUERY_TIME_LIMIT{2};

const QString OCTET_STREAM = QStringLiteral("application/octet-stream");

// A base directory from its variable, else from HOME; empty when neither is usable.
QString home_directory(SystemAdapter& system, const QString& variable, const QString& below_home)
{
    const QString value = system.environment_variable(variable).value_or(QString());
    if (QDir::isAbsolutePath(value))
        return value;
    const QString home = system.environment_variable(QStringLiteral("HOME")).value_or(QString());
    return QDir::isAbsolutePath(home) ? home + u'/' + below_home : QString();
}

QStringList directory_list(SystemAdapter& system, const QString& variable, const QString& defaults)
{
    QString value = system.environment_variable(variable).value_or(QString());
    if (value.isEmpty())
        value = defaults;
    QStringList directories;
    for (const QString& directory : value.split(u':')) {
        if (QDir::isAbsolutePath(directory))
            directories << directory;
    }
    return directories;
}

// The data directories, most important first.
QStringList data_directories(SystemAdapter& system)
{
    QStringList directories = directory_list(system, QStringLiteral("XDG_DATA_DIRS"),
                                             QStringLiteral("/usr/local/share:/usr/share"));
    const QString home =
        home_directory(system, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share"));
    if (!home.isEmpty())
        directories.prepend(home);
    return directories;
}

QStringList application_directories(SystemAdapter& system)
{
    QStringList directories;
    for (const QString& data : data_directories(system))
        directories << data + QStringLiteral("/applications");
    return directories;
}

// Every entry in one applications directory, subdirectories included ("kde/okular.desktop"
// has the id "kde-okular.desktop"), ordered by id.
std::vector<std::pair<QString, QString>> entry_files(const QString& directory)
{
    std::vector<std::pair<QString, QString>> files; // id, path
    const QDir root(directory);
    QDirIterator it(directory, {QStringLiteral("*.desktop")}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QString path = it.next();
        files.emplace_back(root.relativeFilePath(path).replace(u'/', u'-'), path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool can_start(SystemAdapter& system, const DesktopEntry& entry)
{
    if (entry.hidden || entry.exec.isEmpty() ||
        (!entry.type.isEmpty() && entry.type != u"Application"))
        return false;
    if (entry.try_exec.isEmpty())
        return true;
    if (QDir::isAbsolutePath(entry.try_exec))
        return system.is_file(entry.try_exec);
    return system.find_on_search_path(entry.try_exec).has_value();
}

// Each id once, from the first directory that has it, whether or not it can be started: a
// hidden entry in the user's directory removes the system's.
std::vector<DesktopEntry> installed_entries(SystemAdapter& system)
{
    std::vector<DesktopEntry> entries;
    std::set<QString> seen;
    for (const QString& directory : application_directories(system)) {
        for (const auto& [id, path] : entry_files(directory)) {
            if (!seen.insert(id).second)
                continue;
            if (std::optional<DesktopEntry> entry = read_desktop_entry(path, id))
                entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

std::optional<DesktopEntry> find_entry(SystemAdapter& system, const QString& id)
{
    if (!id.endsWith(u".desktop"))
        return std::nullopt;
    for (const QString& directory : application_directories(system)) {
        // The id names the file directly, or a file in a subdirectory for each dash.
        const QString direct = directory + u'/' + id;
        if (QFile::exists(direct)) {
            const std::optional<DesktopEntry> entry = read_desktop_entry(direct, id);
            return entry && can_start(system, *entry) ? entry : std::nullopt;
        }
        for (const auto& [entry_id, path] : entry_files(directory)) {
            if (entry_id != id)
                continue;
            const std::optional<DesktopEntry> entry = read_desktop_entry(path, id);
            return entry && can_start(system, *entry) ? entry : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<DesktopApplication> startable(SystemAdapter& system, const QString& id)
{
    const std::optional<DesktopEntry> entry = find_entry(system, id.trimmed());
    if (!entry)
        return std::nullopt;
    return DesktopApplication{entry->id, entry->name.isEmpty() ? entry->id : entry->name};
}

std::optional<DesktopApplication> xdg_mime_default(SystemAdapter& system, const QString& mime_type)
{
    try {
        const CommandOutcome outcome = system.run_command(
            QStringLiteral("xdg-mime"),
            {QStringLiteral("query"), QStringLiteral("default"), mime_type}, QUERY_TIME_LIMIT);
        if (!outcome.succeeded())
            return std::nullopt;
        return startable(system, outcome.standard_output.section(u'\n', 0, 0));
    } catch (const SystemCallError&) {
        return std::nullopt;
    }
}

// The mimeapps.list files, most important first: the desktop's own list before the common one
// in each of the user's configuration, the system's configurations, the user's data and the
// system's data directories.
QStringList mimeapps_files(SystemAdapter& system)
{
    QStringList desktops;
    const QString current =
        system.environment_variable(QStringLiteral("XDG_CURRENT_DESKTOP")).value_or(QString());
    for (const QString& desktop : current.split(u':', Qt::SkipEmptyParts))
        desktops << desktop.toLower() + QStringLiteral("-mimeapps.list");
    desktops << QStringLiteral("mimeapps.list");

    QStringList directories;
    const QString config_home =
        home_directory(system, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config"));
    if (!config_home.isEmpty())
        directories << config_home;
    directories << directory_list(system, QStringLiteral("XDG_CONFIG_DIRS"),
                                  QStringLiteral("/etc/xdg"));
    directories << application_directories(system);

    QStringList files;
    for (const QString& directory : directories) {
        for (const QString& name : desktops)
            files << directory + u'/' + name;
    }
    return files;
}

QStringList defaults_in_mimeapps(const QString& path, const QString& mime_type)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool in_defaults = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            in_defaults = line == u"[Default Applications]";
        } else if (in_defaults && line.section(u'=', 0, 0).trimmed() == mime_type) {
            return line.section(u'=', 1).split(u';', Qt::SkipEmptyParts);
        }
    }
    return {};
}

std::optional<DesktopApplication> mimeapps_default(SystemAdapter& system, const QString& mime_type)
{
    for (const QString& file : mimeapps_files(system)) {
        for (const QString& id : defaults_in_mimeapps(file, mime_type)) {
            if (std::optional<DesktopApplication> application = startable(system, id))
                return application;
        }
    }
    return std::nullopt;
}

} // namespace

QString mime_type_for_extension(const QString& ext)
{
    static const QMimeDatabase database;
    const QString name = u'x' + ext;
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault())
        return type.name();
    // The program's own kinds cover music formats that the system may not know; the wildcard
    // fall-backs ("audio/*") name no type that an application could list.
    const QString kind = detect_kind(name);
    return kind == OCTET_STREAM || kind.contains(u'*') ? QString() : kind;
}

std::optional<DesktopEntry> find_desktop_entry(const QString& id)
{
    return find_entry(system_adapter(), id);
}

std::optional<DesktopApplication> default_application_for_type(const QString& mime_type)
{
    SystemAdapter& system = system_adapter();
    static const QMimeDatabase database;
    QStringList types = {mime_type};
    types << database.mimeTypeForName(mime_type).allAncestors();
    // Every type descends from the generic one; its default says nothing about the file.
    types.removeAll(OCTET_STREAM);
    for (const QString& type : types) {
        if (auto application = xdg_mime_default(system, type))
            return application;
        if (auto application = mimeapps_default(system, type))
            return application;
    }
    return std::nullopt;
}

std::optional<DesktopApplication> default_application_for_extension(const QString& ext)
{
    const QString mime_type = mime_type_for_extension(ext);
    if (mime_type.isEmpty())
        return std::nullopt;
    return default_application_for_type(mime_type);
}

std::vector<DesktopApplication> list_applications_for_type(const QString& mime_type)
{
    SystemAdapter& system = system_adapter();
    std::vector<DesktopApplication> applications;
    for (const DesktopEntry& entry : installed_entries(system)) {
        if (entry.no_display || !entry.mime_types.contains(mime_type) || !can_start(system, entry))
            continue;
        applications.push_back({entry.id, entry.name.isEmpty() ? entry.id : entry.name});
    }
    std::stable_sort(applications.begin(), applications.end(),
                     [](const DesktopApplication& a, const DesktopApplication& b) {
                         return a.name.localeAwareCompare(b.name) < 0;
                     });
    return applications;
}

} // namespace korvane
