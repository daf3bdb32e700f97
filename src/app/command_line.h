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
CommandLine parse_command_line(const QStringList& arguments);

QString usage_line(const QString& program);
QString help_text(const QString& program);

} // namespace korvane
