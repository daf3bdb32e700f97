#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

struct CommandLine {
    enum class Outcome { Run, Help, UsageError };

    Outcome outcome = Outcome::Run;
    std::optional<QString> db_path; // --db-path, unchanged
    QString error;                  // the usage error's line, for UsageError
};

// Reads the arguments after the program name: "--db-path X", "--db-path=X", "-h", "--help".
// An empty database path or ":memory:" is a usage error.
CommandLine parse_command_line(const QStringList& arguments);
// The same for the process's own arguments (argv[0] is the program), decoded as file names; an
// argument that cannot be decoded without loss is a usage error.
CommandLine parse_command_line(int argc, const char* const argv[]);

QString usage_line(const QString& program);
QString help_text(const QString& program);

} // namespace korvane
