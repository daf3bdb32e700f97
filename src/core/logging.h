#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

// Named, hierarchical loggers ("kva.practice", "ui.metronome_engine", ...) whose records all go
// to the handlers of the root logger: the rotating "app.log" and standard error.
namespace korvane::logging {

enum class Level { NotSet = 0, Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

QString level_name(Level level);

struct Record {
    QDateTime time; // local time
    QString logger;
    Level level;
    QString message;
};

// The message as log lines carry it: line breaks become "\n" and "\r" and other control
// characters "\xNN", so that a record is always one line. Tabs and backslashes stay as they are.
QString escaped_message(const QString& message);

// "2026-12-15 02:22:53,123 kva.practice INFO message": the log file's line, without line break,
// its message escaped.
QString format_line(const Record& record);

// Handlers run outside the logger's own lock, possibly on several threads at once, and guard
// their own state. A record raised while a handler runs on the same thread (a Qt warning, say)
// goes straight to standard error instead of coming back to the handlers, so a handler's own
// lock is never taken twice.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void handle(const Record& record) = 0;

    Level level = Level::Debug;
};

// Appends formatted lines to a file; before a line would take the file to max_bytes or more,
// the file becomes "<path>.1", older backups shift up to backup_count and the oldest is dropped.
// A rotation that cannot complete leaves every file under some name and keeps appending to the
// current one, beyond the limit; the first such failure is reported on standard error and in the
// file. A file that cannot be reopened is retried with each record; meanwhile records reach only
// the other handlers.
class RotatingFileHandler : public Handler {
public:
    RotatingFileHandler(const QString& path, qint64 max_bytes, int backup_count);
    ~RotatingFileHandler() override;
    RotatingFileHandler(const RotatingFileHandler&) = delete;
    RotatingFileHandler& operator=(const RotatingFileHandler&) = delete;
    void handle(const Record& record) override;

private:
    // Why a rotation stopped: the step, its file (an index into paths_) and whether the current
    // file could be opened again afterwards.
    struct Failure {
        enum class Step { Remove, Rename, Create } step;
        int file = 0;
        std::error_code error;
        bool reopened = false;
    };

    // These run under mutex_ and call nothing of Qt's: the file is a C stream, not a QFile,
    // whose warnings would come back to the logger.
    std::optional<Failure> write(const QByteArray& line);
    std::optional<Failure> rollover();
    std::optional<Failure> shift_files();
    std::error_code open(bool truncate);

    // Writes the failure to standard error and to the file, taking mutex_ itself.
    void report(const Failure& failure);

    // Index 0 is the log itself, n its backup n; names_ are the same paths as text.
    std::vector<std::filesystem::path> paths_;
    QStringList names_;
    qint64 max_bytes_;
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    qint64 size_ = 0;
    bool rotation_failed_ = false;
};

// Writes the bare message text, escaped as in the log file, to standard error.
class StderrHandler : public Handler {
public:
    void handle(const Record& record) override;
};

class Logger {
public:
    explicit Logger(QString name, Level level = Level::NotSet)
        : name_(std::move(name))
        , level_(static_cast<int>(level))
    {
    }

    const QString& name() const { return name_; }
    void set_level(Level level) { level_.store(static_cast<int>(level)); }
    Level level() const { return static_cast<Level>(level_.load()); }
    bool is_enabled_for(Level level) const;

    void log(Level level, const QString& message) const;
    void debug(const QString& message) const { log(Level::Debug, message); }
    void info(const QString& message) const { log(Level::Info, message); }
    void warning(const QString& message) const { log(Level::Warning, message); }
    void error(const QString& message) const { log(Level::Error, message); }
    void critical(const QString& message) const { log(Level::Critical, message); }

private:
    QString name_;
    std::atomic<int> level_{0};
};

// The logger of that name, created on first use; the empty name is the root logger ("root").
// Loggers without a level of their own take the nearest dotted ancestor's. Thread-safe.
Logger& get_logger(const QString& name = {});

// Handlers hang on the root logger only; every record propagates there.
void add_root_handler(std::unique_ptr<Handler> handler);
void remove_root_handlers();

inline constexpr qint64 LOG_MAX_BYTES = 2 * 1024 * 1024;
inline constexpr int LOG_BACKUP_COUNT = 3;

// Start-up logging: root at DEBUG with "app.log" in log_dir (2 MiB, 3 backups) and standard
// error, the metronome engine held at WARNING, Qt's own messages routed to the logger "qt",
// then the "Logging initialised" record. Returns the log file's path.
QString configure_logging(const QString& log_dir);

// A console line of the program: written to standard output and logged at INFO under "print".
void console_print(const QString& line);

} // namespace korvane::logging
