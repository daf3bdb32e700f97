#include "app/command_line.h"

namespace korvane {

namespace {

const QString DB_PATH_OPTION = QStringLiteral("--db-path");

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
    }
    return result;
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
