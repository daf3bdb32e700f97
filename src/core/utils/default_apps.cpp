/*
 * Finds the application for a file extension, from the mappings the caller passes in, the built-in
 * tables or the platform's own registration. macOS is asked through two commands, first for a
 * bundle identifier and then for its name; Windows through registry reads that lead from the
 * extension to a ProgId to an open command; other systems through
 * default_application_for_extension. The library scan runs these lookups once per distinct
 * extension and keeps extensions without a result as entries with no value, which
 * get_default_app_for_file and get_new_extensions both count as known.
 */
#include "core/utils/default_apps.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "core/utils/apple_script.h"
#include "core/utils/paths.h"
#include "core/utils/system_adapter.h"
#include "core/utils/windows_paths.h"
#include "core/utils/xdg_applications.h"

#include <QRegularExpression>

namespace korvane {

namespace {

// The limit holds for one command; a macOS lookup runs up to two of them, one after the other.
constexpr std::chrono::seconds QUERY_TIME_LIMIT{2};

std::optional<QString> table_entry(const std::map<QString, QString>& table, const QString& ext)
{
    const auto found = table.find(ext);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

std::optional<QString> macos_fallback(const QString& ext)
{
    return table_entry(EXT_TO_APP_FALLBACK, ext);
}

// The pattern that grep would read from the extension: a dot matches any character; anything
// else is taken literally.
QRegularExpression grep_pattern(const QString& ext)
{
    // For ".pdf" the pattern is a dot and "pdf", so in "LSHandlerContentTag = pdf;" the dot
    // matches the blank before the word.
    QString pattern;
    for (const QChar c : ext)
        pattern += c == u'.' ? QStringLiteral(".") : QRegularExpression::escape(QString(c));
    return QRegularExpression(pattern);
}

// The second field of a line cut at double quotes; a line without one stays whole.
QString second_quoted_field(const QString& line)
{
    const qsizetype open = line.indexOf(u'"');
    if (open < 0)
        return line;
    // LSHandlerRoleAll = "com.apple.preview"; gives com.apple.preview; without a closing quote the
    // rest of the line is taken.
    const qsizetype close = line.indexOf(u'"', open + 1);
    return close < 0 ? line.mid(open + 1) : line.mid(open + 1, close - open - 1);
}

std::optional<QString> finder_name_of_bundle(SystemAdapter& system, const QString& bundle_id)
{
    const QString script =
        QStringLiteral("tell application \"Finder\" to get name of application file id %1")
            .arg(applescript_string(bundle_id));
    const CommandOutcome outcome = system.run_command(
        QStringLiteral("osascript"), {QStringLiteral("-e"), script}, QUERY_TIME_LIMIT);
    QString name = outcome.standard_output.trimmed();
    if (!outcome.succeeded() || name.isEmpty())
        return std::nullopt;
    // Finder may report "Preview.app"; the suffix goes so that the name has the form of the
    // display names in EXT_TO_APP_FALLBACK.
    if (name.endsWith(u".app"))
        name.chop(4);
    return name;
}

// The extensions of the library's files (web links and files without one left out).
std::set<QString> library_extensions(const std::vector<Asset>& assets)
{
    // The set keeps one copy of each extension, so a hundred PDF files cost one lookup in the
    // scan.
    std::set<QString> extensions;
    for (const Asset& asset : assets) {
        if (asset.path.isEmpty() || is_web_link(asset.path))
            continue;
        const QString ext = path_extension(asset.path);
        if (!ext.isEmpty())
            extensions.insert(ext);
    }
    return extensions;
}

} // namespace

std::optional<QString> get_default_app_for_file(const QString& path, const AppMapping& app_mapping,
                                                const AppMapping& locked_apps)
{
    const QString ext = path_extension(path);
    // An entry without an application also ends the search, so neither the scanned mapping nor the
    // tables are asked for that extension.
    if (const auto locked = locked_apps.find(ext); locked != locked_apps.end())
        return locked->second;
    if (const auto scanned = app_mapping.find(ext); scanned != app_mapping.end())
        return scanned->second;
    switch (system_adapter().platform()) {
    case Platform::MacOS:
        return table_entry(EXT_TO_APP_FALLBACK, ext);
    case Platform::Windows:
        return table_entry(EXT_TO_APP_FALLBACK_WINDOWS, ext);
    case Platform::Other:
        break;
    }
    return get_default_app_for_extension(ext);
}

QString _handler_bundle_id_from_defaults(const QString& defaults_output, const QString& ext)
{
    const QStringList lines = defaults_output.split(u'\n');
    const QRegularExpression pattern = grep_pattern(ext);
    std::vector<bool> in_context(lines.size(), false);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!pattern.match(lines[i]).hasMatch())
            continue;
        for (qsizetype j = i; j < std::min(i + 3, lines.size()); ++j)
            in_context[j] = true;
    }
    QStringList identifiers;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (in_context[i] && lines[i].contains(u"LSHandlerRoleAll"))
            identifiers << second_quoted_field(lines[i]);
    }
    return identifiers.join(u'\n').trimmed();
}

std::optional<QString> get_default_app_for_extension(const QString& ext)
{
    SystemAdapter& system = system_adapter();
    if (system.platform() == Platform::Other) {
        const std::optional<DesktopApplication> application =
            default_application_for_extension(ext);
        return application ? std::optional<QString>(application->id) : std::nullopt;
    }
    if (system.platform() != Platform::MacOS)
        return std::nullopt;
    try {
        const CommandOutcome handlers = system.run_command(
            QStringLiteral("defaults"),
            {QStringLiteral("read"),
             QStringLiteral("com.apple.LaunchServices/com.apple.launchservices.secure"),
             QStringLiteral("LSHandlers")},
            QUERY_TIME_LIMIT);
        if (handlers.finished) {
            const QString bundle_id =
                _handler_bundle_id_from_defaults(handlers.standard_output, ext);
            if (!bundle_id.isEmpty()) {
                if (std::optional<QString> name = finder_name_of_bundle(system, bundle_id))
                    return name;
            }
        }
    } catch (const SystemCallError&) {
    }
    // Reached when the command did not finish, no handler matched, Finder gave no name or a
    // SystemCallError was caught, so a failed query still gets the table's entry if there is one.
    return macos_fallback(ext);
}

QString _executable_of_open_command(const QString& command)
{
    const QString text = command.trimmed();
    if (text.startsWith(u'"')) {
        const qsizetype close = text.indexOf(u'"', 1);
        // A close of -1 means no second quote and 1 means an empty pair; both give no path. For
        // "C:\x.exe" "%1" close is 9, and the 8 characters after the first quote are returned.
        return close > 1 ? text.mid(1, close - 1) : QString();
    }
    qsizetype end = 0;
    // "notepad.exe %1" stops at the blank and gives "notepad.exe".
    while (end < text.size() && !text[end].isSpace() && text[end] != u'%')
        ++end;
    return text.left(end);
}

std::optional<QString> _get_windows_default_app_for_ext(const QString& ext)
{
    SystemAdapter& system = system_adapter();
    if (system.platform() != Platform::Windows)
        return std::nullopt;
    try {
        std::optional<QString> prog_id = system.read_registry_string(
            RegistryRoot::CurrentUser,
            QStringLiteral(
                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\%1\\UserChoice")
                .arg(ext),
            QStringLiteral("ProgId"));
        if (!prog_id || prog_id->isEmpty())
            prog_id = system.read_registry_string(RegistryRoot::ClassesRoot, ext, {});
        if (!prog_id || prog_id->isEmpty())
            return std::nullopt;
        // The ProgId is itself a key under the classes root, and its open command names the
        // program.
        const std::optional<QString> command = system.read_registry_string(
            RegistryRoot::ClassesRoot, *prog_id + QStringLiteral("\\shell\\open\\command"), {});
        if (!command || command->isEmpty())
            return std::nullopt;
        const QString executable = _executable_of_open_command(*command);
        if (executable.isEmpty())
            return std::nullopt;
        // Variables in the path have to be expanded before the file check, which needs a real
        // path.
        const QString expanded = system.expand_environment(executable);
        // A registration whose program is no longer on disk counts as none, which lets the scan
        // use the built-in table.
        if (!system.is_file(expanded))
            return std::nullopt;
        return windows_file_name(expanded);
    } catch (const std::exception&) {
        // Any standard exception counts as no answer, so one unreadable key does not stop the scan
        // over the other extensions.
        return std::nullopt;
    }
}

AppMapping scan_library_for_apps(Store& store)
{
    logging::console_print(QStringLiteral("Scanning library for file types and default apps..."));
    std::set<QString> extensions;
    try {
        extensions = library_extensions(store.list_assets());
    } catch (const std::exception& e) {
        logging::console_print(QStringLiteral("Error scanning library: %1").arg(e.what()));
        return {};
    }

    const Platform platform = system_adapter().platform();
    AppMapping mapping;
    QStringList undetected;
    int found = 0;
    for (const QString& ext : extensions) {
        std::optional<QString> app;
        QString shown; // the application as the console names it
        if (platform == Platform::Other) {
            // The application is looked up directly here, not through
            // get_default_app_for_extension, because the console line needs its name as well as
            // its id.
            if (const auto application = default_application_for_extension(ext)) {
                app = application->id;
                shown = QStringLiteral("%1 (%2)").arg(application->name, application->id);
            }
        } else if (platform == Platform::MacOS) {
            app = get_default_app_for_extension(ext);
        } else {
            app = _get_windows_default_app_for_ext(ext);
            // The table has to be asked here: once the mapping holds an entry,
            // get_default_app_for_file no longer reaches it. On macOS
            // get_default_app_for_extension has already done so.
            if (!app)
                app = table_entry(EXT_TO_APP_FALLBACK_WINDOWS, ext);
        }
        // Stored even without a value, so that get_new_extensions does not report the extension
        // again while this mapping is kept whole.
        mapping[ext] = app;
        if (app) {
            ++found;
            logging::console_print(
                QStringLiteral("  %1 → %2").arg(ext, shown.isEmpty() ? *app : shown));
        } else {
            undetected << ext;
            logging::console_print(QStringLiteral("  %1 → (no default app detected)").arg(ext));
        }
    }
    if (!undetected.isEmpty()) {
        logging::console_print(QStringLiteral("⚠️  Could not detect default apps for: ") +
                               undetected.join(QStringLiteral(", ")));
        logging::console_print(QStringLiteral("   You can set these manually in Preferences"));
    }
    logging::console_print(QStringLiteral("Found %1 file type(s) with default apps").arg(found));
    return mapping;
}

std::set<QString> get_new_extensions(Store& store, const AppMapping& existing_mapping)
{
    std::set<QString> new_extensions;
    try {
        for (const QString& ext : library_extensions(store.list_assets())) {
            if (!existing_mapping.contains(ext))
                new_extensions.insert(ext);
        }
    } catch (const std::exception& e) {
        // After a failed read the set is empty, so rescan_for_new_file_types returns early and
        // keeps its mapping.
        logging::console_print(QStringLiteral("Error detecting new extensions: %1").arg(e.what()));
    }
    return new_extensions;
}

} // namespace korvane
