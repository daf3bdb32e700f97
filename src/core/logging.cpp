#include "core/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cstdio>
#include <mutex>
#include <vector>

namespace korvane::logging {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, Logger*> loggers;
    std::vector<std::unique_ptr<Logger>> owned;
    std::vector<std::unique_ptr<Handler>> handlers;
};

Registry& registry()
{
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

QString format_line(const Record& record)
{
    return record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) + u' ' + record.logger +
           u' ' + level_name(record.level) + u' ' + record.message;
}

RotatingFileHandler::RotatingFileHandler(const QString& path, qint64 max_bytes, int backup_count)
    : path_(path)
    , max_bytes_(max_bytes)
    , backup_count_(backup_count)
    , file_(path)
{
    if (!file_.open(QIODevice::Append | QIODevice::WriteOnly))
        throw std::runtime_error("Cannot open the log file " + path.toStdString());
}

void RotatingFileHandler::handle(const Record& record)
{
    const QByteArray line = (format_line(record) + u'\n').toUtf8();
    if (max_bytes_ > 0 && file_.size() + line.size() >= max_bytes_)
        rollover();
    file_.write(line);
    file_.flush();
}

void RotatingFileHandler::rollover()
{
    file_.close();
    if (backup_count_ > 0) {
        const auto backup = [this](int n) {
            return path_ + u'.' + QString::number(n);
        };
        QFile::remove(backup(backup_count_));
        for (int n = backup_count_ - 1; n >= 1; --n) {
            if (QFile::exists(backup(n)))
                QFile::rename(backup(n), backup(n + 1));
        }
        QFile::rename(path_, backup(1));
    }
    file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void StderrHandler::handle(const Record& record)
{
    const QByteArray line = (record.message + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

bool Logger::is_enabled_for(Level level) const
{
    // The effective level is this logger's own, else the nearest ancestor's that has one.
    Level effective = this->level();
    QString name = name_;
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
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    for (const auto& handler : reg.handlers) {
        if (static_cast<int>(level) >= static_cast<int>(handler->level))
            handler->handle(record);
    }
}

Logger& get_logger(const QString& name)
{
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
    reg.handlers.clear();
}

QString configure_logging(const QString& log_dir)
{
    const QString log_path =
        QFileInfo(QDir(log_dir).filePath(QStringLiteral("app.log"))).absoluteFilePath();
    root_logger().set_level(Level::Debug);
    add_root_handler(
        std::make_unique<RotatingFileHandler>(log_path, LOG_MAX_BYTES, LOG_BACKUP_COUNT));
    add_root_handler(std::make_unique<StderrHandler>());
    get_logger(QStringLiteral("ui.metronome_engine")).set_level(Level::Warning);
    qInstallMessageHandler(qt_message_handler);
    root_logger().info(QStringLiteral("Logging initialised. Log file: %1").arg(log_path));
    return log_path;
}

void console_print(const QString& line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    get_logger(QStringLiteral("print")).info(line);
}

} // namespace korvane::logging
