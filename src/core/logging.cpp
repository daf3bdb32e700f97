/*
 * Carries log records from named loggers to a shared list of handlers, which write them to a
 * size-limited, rotated file and to stderr. A logger checks its effective level, copies the
 * handler list out of the mutex-guarded registry and calls the handlers with that mutex released.
 * The file handler has its own lock for writing and rotating, and reports a failed rotation after
 * letting go of it. A per-thread flag sends records raised during handling straight to stderr.
 * configure_logging ties the pieces together and brings in Qt's messages.
 */
#include "core/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace korvane::logging {

namespace {

// The map finds loggers by name and `owned` keeps them alive. Since `owned` holds pointers, its
// growth does not move a Logger, so references from get_logger stay valid. The root logger lives
// outside it.
struct Registry {
    std::mutex mutex;
    QHash<QString, Logger*> loggers;
    std::vector<std::unique_ptr<Logger>> owned;
    std::vector<std::shared_ptr<Handler>> handlers;
};

// Set while this thread hands a record to the handlers.
thread_local bool handling_record = false;

void write_to_stderr(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

bool is_control(char16_t c)
{
    return (c < 0x20 && c != u'\t') || (c >= 0x7f && c <= 0x9f);
}

Registry& registry()
{
    // Built on first use, so a logger requested during static initialisation of another file
    // already finds it.
    static Registry instance;
    return instance;
}

Logger& root_logger()
{
    // Like the usual logging convention, an unconfigured root passes warnings and above.
    static Logger root(QStringLiteral("root"), Level::Warning);
    return root;
}

void qt_message_handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    Level level = Level::Debug;
    switch (type) {
    case QtDebugMsg:
        level = Level::Debug;
        break;
    case QtInfoMsg:
        level = Level::Info;
        break;
    case QtWarningMsg:
        level = Level::Warning;
        break;
    case QtCriticalMsg:
        level = Level::Error;
        break;
    case QtFatalMsg:
        level = Level::Critical;
        break;
    }
    get_logger(QStringLiteral("qt")).log(level, message);
}

} // namespace

QString level_name(Level level)
{
    switch (level) {
    case Level::Debug:
        return QStringLiteral("DEBUG");
    case Level::Info:
        return QStringLiteral("INFO");
    case Level::Warning:
        return QStringLiteral("WARNING");
    case Level::Error:
        return QStringLiteral("ERROR");
    case Level::Critical:
        return QStringLiteral("CRITICAL");
    case Level::NotSet:
        break;
    }
    return QStringLiteral("NOTSET");
}

QString escaped_message(const QString& message)
{
    // A message without control characters is returned as it is. Otherwise the clean start is
    // copied and the rest escaped, so one record stays on one line: a line feed becomes \n, and
    // unit 0x1b becomes \x1b.
    const auto first = std::find_if(message.cbegin(), message.cend(),
                                    [](QChar c) { return is_control(c.unicode()); });
    if (first == message.cend())
        return message;
    QString escaped = message.first(first - message.cbegin());
    for (auto it = first; it != message.cend(); ++it) {
        const char16_t c = it->unicode();
        if (c == u'\n')
            escaped += QLatin1String("\\n");
        else if (c == u'\r')
            escaped += QLatin1String("\\r");
        else if (is_control(c))
            escaped += QStringLiteral("\\x%1").arg(int(c), 2, 16, QChar(u'0'));
        else
            escaped += *it;
    }
    return escaped;
}

QString format_line(const Record& record)
{
    return record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) + u' ' + record.logger +
           u' ' + level_name(record.level) + u' ' + escaped_message(record.message);
}

RotatingFileHandler::RotatingFileHandler(const QString& path, qint64 max_bytes, int backup_count)
    : max_bytes_(max_bytes)
{
    // names_ and paths_ share their index, and 0 is the current file. With app.log and a backup
    // count of 2 they hold app.log, app.log.1 and app.log.2; a negative count acts as 0.
    for (int n = 0; n <= std::max(backup_count, 0); ++n) {
        names_ << (n == 0 ? path : path + u'.' + QString::number(n));
        paths_.emplace_back(names_.back().toStdU16String());
    }
    if (const std::error_code error = open(false))
        throw std::runtime_error("Cannot open the log file " + path.toStdString() + ": " +
                                 error.message());
}

RotatingFileHandler::~RotatingFileHandler()
{
    if (file_)
        std::fclose(file_);
}

void RotatingFileHandler::handle(const Record& record)
{
    const QByteArray line = (format_line(record) + u'\n').toUtf8();
    std::optional<Failure> failure;
    {
        std::lock_guard lock(mutex_);
        failure = write(line);
    }
    // report locks mutex_ itself, so it has to wait until the block above has released it.
    if (failure)
        report(*failure);
}

std::optional<RotatingFileHandler::Failure> RotatingFileHandler::write(const QByteArray& line)
{
    // A failed rotation can leave no open file. Each later record then tries again, and its line
    // is dropped if that fails too.
    if (!file_ && open(false))
        return std::nullopt;
    std::optional<Failure> failure;
    // The check comes before writing. With a limit of 100 and 90 bytes used, a 9-byte line still
    // fits, while a 10-byte line rotates first. A limit of 0 or less turns rotation off.
    if (max_bytes_ > 0 && size_ + line.size() >= max_bytes_)
        failure = rollover();
    if (file_) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), file_);
        std::fflush(file_);
        size_ = std::ftell(file_);
    }
    return failure;
}

std::optional<RotatingFileHandler::Failure> RotatingFileHandler::rollover()
{
    // Needs an open file_, which write ensures. Closing comes first because Windows normally
    // refuses to rename a file that is open this way.
    std::fclose(file_);
    file_ = nullptr;
    std::optional<Failure> failure = shift_files();
    if (!failure) {
        // The old content has moved to the first backup by now. With no backups nothing was moved,
        // and truncating discards it.
        const std::error_code error = open(true);
        if (!error) {
            rotation_failed_ = false;
            return std::nullopt;
        }
        failure = Failure{Failure::Step::Create, 0, error};
    } else {
        // Whatever could not move keeps its name; the current file grows beyond the limit
        // rather than lose its lines.
        failure->reopened = !open(false);
    }
    // In a run of failures the first is returned for reporting and the repeats stay silent, until
    // a successful rotation clears the flag.
    if (std::exchange(rotation_failed_, true))
        return std::nullopt;
    return failure;
}

std::optional<RotatingFileHandler::Failure> RotatingFileHandler::shift_files()
{
    namespace fs = std::filesystem;
    const int count = static_cast<int>(paths_.size()) - 1;
    if (count == 0)
        return std::nullopt;
    // The files move up only as far as the lowest free place: a rotation that stopped part way
    // loses nothing more when it is tried again.
    std::error_code error;
    // With three backups allowed and just .1 present, free becomes 2: .1 moves to .2 and the
    // current file to .1. A status that cannot be read counts as taken, and so does a dangling
    // link.
    int free = 1;
    while (free <= count &&
           fs::symlink_status(paths_[free], error).type() != fs::file_type::not_found)
        ++free;
    if (free > count) {
        free = count;
        // Only a file is dropped, never a folder that happens to bear the name.
        if (fs::is_directory(fs::symlink_status(paths_[count], error)))
            return Failure{Failure::Step::Remove, count,
                           std::make_error_code(std::errc::is_a_directory)};
        // remove also returns false when the file is already gone, which is no failure, hence the
        // second test on error.
        if (!fs::remove(paths_[count], error) && error)
            return Failure{Failure::Step::Remove, count, error};
    }
    // Runs from the highest number down so that each target has just been vacated. If moving .1
    // fails after .2 went to .3, the gap at .2 is where the next attempt starts, and no further
    // backup is dropped.
    for (int n = free - 1; n >= 0; --n) {
        fs::rename(paths_[n], paths_[n + 1], error);
        if (error)
            return Failure{Failure::Step::Rename, n, error};
    }
    return std::nullopt;
}

std::error_code RotatingFileHandler::open(bool truncate)
{
#ifdef Q_OS_WIN
    file_ = _wfopen(paths_[0].c_str(), truncate ? L"wb" : L"ab");
#else
    file_ = std::fopen(paths_[0].c_str(), truncate ? "wb" : "ab");
#endif
    if (!file_)
        return {errno, std::generic_category()};
    // The initial position of a file opened for appending depends on the platform. Without the
    // seek, size_ could start at 0 and leave earlier lines out of the limit.
    std::fseek(file_, 0, SEEK_END);
    size_ = std::ftell(file_);
    return {};
}

// Writes to stderr and the file directly, without the size check, so the report cannot set off
// another rotation.
void RotatingFileHandler::report(const Failure& failure)
{
    QString step;
    switch (failure.step) {
    case Failure::Step::Remove:
        step = QStringLiteral("cannot remove %1").arg(names_[failure.file]);
        break;
    case Failure::Step::Rename:
        // A rename failure carries an index below the last one, so file + 1 is still a valid name.
        step = QStringLiteral("cannot rename %1 to %2")
                   .arg(names_[failure.file], names_[failure.file + 1]);
        break;
    case Failure::Step::Create:
        step = QStringLiteral("cannot create a new %1").arg(names_[0]);
        break;
    }
    const QString outcome = failure.reopened
                                ? QStringLiteral("appending to it beyond its size limit")
                                : QStringLiteral("it is not written until it can be opened again");
    const Record record{QDateTime::currentDateTime(), QStringLiteral("logging"), Level::Warning,
                        QStringLiteral("Log rotation failed: %1 (%2); %3")
                            .arg(step, QString::fromLocal8Bit(failure.error.message()), outcome)};
    const QByteArray line = (format_line(record) + u'\n').toUtf8();
    write_to_stderr(line);
    std::lock_guard lock(mutex_);
    // The lock was released since the failure, so another thread may have opened or closed the
    // file meanwhile; `reopened` tells the state at the time of the failure.
    if (file_) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), file_);
        std::fflush(file_);
        size_ = std::ftell(file_);
    }
}

void StderrHandler::handle(const Record& record)
{
    write_to_stderr((escaped_message(record.message) + u'\n').toUtf8());
}

bool Logger::is_enabled_for(Level level) const
{
    // The effective level is this logger's own, else the nearest ancestor's that has one.
    Level effective = this->level();
    QString name = name_;
    // Cuts the name at its last dot each round: "a.b.c" asks "a.b", then "a", then the root.
    // get_logger creates ancestors that do not exist yet and locks the registry, so the caller
    // must not hold that mutex.
    while (effective == Level::NotSet) {
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot < 0) {
            effective = root_logger().level();
            break;
        }
        name = name.left(dot);
        effective = get_logger(name).level();
    }
    return static_cast<int>(level) >= static_cast<int>(effective);
}

void Logger::log(Level level, const QString& message) const
{
    if (!is_enabled_for(level))
        return;
    const Record record{QDateTime::currentDateTime(), name_, level, message};
    if (handling_record) {
        // Raised by a handler or by what it called: handing it on could re-enter that handler.
        write_to_stderr((format_line(record) + u'\n').toUtf8());
        return;
    }
    // The copy lets handlers run without the registry mutex, so they may call get_logger
    // themselves. The shared pointers keep a handler alive even if remove_root_handlers runs
    // meanwhile.
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        Registry& reg = registry();
        std::lock_guard lock(reg.mutex);
        handlers = reg.handlers;
    }
    // The flag belongs to this thread, so records from other threads still reach the handlers.
    handling_record = true;
    for (const auto& handler : handlers) {
        if (static_cast<int>(level) < static_cast<int>(handler->level))
            continue;
        // A failing handler costs its own output only; logging never throws to its caller.
        try {
            handler->handle(record);
        } catch (const std::exception& error) {
            write_to_stderr(QByteArray("Log handler failed: ") + error.what() + '\n');
        } catch (...) {
            write_to_stderr("Log handler failed\n");
        }
    }
    handling_record = false;
}

Logger& get_logger(const QString& name)
{
    // The empty name leads to the root; the name "root" would create an ordinary logger of its
    // own.
    if (name.isEmpty())
        return root_logger();
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    if (Logger* existing = reg.loggers.value(name))
        return *existing;
    auto& logger = reg.owned.emplace_back(std::make_unique<Logger>(name));
    reg.loggers.insert(name, logger.get());
    return *logger;
}

void add_root_handler(std::unique_ptr<Handler> handler)
{
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.handlers.push_back(std::move(handler));
}

void remove_root_handlers()
{
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    // Drops the registry's references; a handler still in use by a running log call is destroyed
    // when that call lets go of it.
    reg.handlers.clear();
}

QString configure_logging(const QString& log_dir)
{
    // Rotation reopens the file by its path, so an absolute one keeps working after a change of
    // working directory.
    const QString log_path =
        QFileInfo(QDir(log_dir).filePath(QStringLiteral("app.log"))).absoluteFilePath();
    root_logger().set_level(Level::Debug);
    // Throws if the file cannot be opened, for instance because log_dir does not exist; the stderr
    // and Qt handlers are then not installed. A second call adds another pair of handlers unless
    // remove_root_handlers ran in between.
    add_root_handler(
        std::make_unique<RotatingFileHandler>(log_path, LOG_MAX_BYTES, LOG_BACKUP_COUNT));
    add_root_handler(std::make_unique<StderrHandler>());
    // Its own level wins over the root's Debug, so debug and info records from this logger, and
    // from descendants without a level, are dropped.
    get_logger(QStringLiteral("ui.metronome_engine")).set_level(Level::Warning);
    qInstallMessageHandler(qt_message_handler);
    root_logger().info(QStringLiteral("Logging initialised. Log file: %1").arg(log_path));
    return log_path;
}

void console_print(const QString& line)
{
    // stdout gets the line unescaped, while the logged copy goes through the handlers and has its
    // control characters escaped.
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    get_logger(QStringLiteral("print")).info(line);
}

} // namespace korvane::logging
