#include "app/command_line.h"

#include <QFile>

namespace korvane {

namespace {

const QString DB_PATH_OPTION = QStringLiteral("--db-path");

// Names that SQLite would turn into a database living only until exit: everything the user did
// would be lost, and a connection reset would switch to a new empty one mid-run.
std::optional<QString> db_path_error(const QString& db_path)
{
    if (db_path.isEmpty())
        return QStringLiteral("argument --db-path: expected a file name");
    if (db_path == u":memory:")
        return QStringLiteral("argument --db-path: ':memory:' is no file; the library would be "
                              "lost at exit");
    return std::nullopt;
}

} // namespace

CommandLine parse_command_line(const QStringList& arguments)
{
    CommandLine result;
    QStringList unrecognized;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"-h" || argument == u"--help") {
            result.outcome = CommandLine::Outcome::Help;
            return result;
        }
        if (argument == DB_PATH_OPTION) {
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(u'-')) {
                result.outcome = CommandLine::Outcome::UsageError;
                result.error = QStringLiteral("argument --db-path: expected one argument");
                return result;
            }
            result.db_path = arguments[++i];
        } else if (argument.startsWith(DB_PATH_OPTION + u'=')) {
            result.db_path = argument.mid(DB_PATH_OPTION.size() + 1);
        } else {
            unrecognized << argument;
        }
    }
    if (!unrecognized.isEmpty()) {
        result.outcome = CommandLine::Outcome::UsageError;
        result.error = QStringLiteral("unrecognized arguments: ") + unrecognized.join(u' ');
    } else if (result.db_path) {
        if (const std::optional<QString> error = db_path_error(*result.db_path)) {
            result.outcome = CommandLine::Outcome::UsageError;
            result.error = *error;
        }
    }
    return result;
}

CommandLine parse_command_line(int argc, const char* const argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        const QString argument = QFile::decodeName(raw);
        // A name that does not survive decoding (invalid in the file-name encoding) would open
        // or create another file than the one named.
        if (QFile::encodeName(argument) != raw) {
            CommandLine result;
            result.outcome = CommandLine::Outcome::UsageError;
            result.error =
                QStringLiteral("argument %1: not valid in the file name encoding (UTF-8)")
                    .arg(argument);
            return result;
        }
        arguments << argument;
    }
    return parse_command_line(arguments);
}

QString usage_line(const QString& program)
{
    return QStringLiteral("usage: %1 [-h] [--db-path DB_PATH]").arg(program);
}

QString help_text(const QString& program)
{
    return usage_line(program) +
           QStringLiteral("\n\nKorvane\n\noptions:\n"
                          "  -h, --help         show this help message and exit\n"
                          "  --db-path DB_PATH  Override database path (default: platform app "
                          "data directory)\n");
}

} // namespace korvane
