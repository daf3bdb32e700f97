#include "support/log_capture.h"

namespace korvane::test {

namespace {

class Collector : public logging::Handler {
public:
    explicit Collector(std::shared_ptr<std::vector<logging::Record>> records)
        : records_(std::move(records))
    {
    }
    void handle(const logging::Record& record) override { records_->push_back(record); }

private:
    std::shared_ptr<std::vector<logging::Record>> records_;
};

} // namespace

LogCapture::LogCapture()
    : records_(std::make_shared<std::vector<logging::Record>>())
    , root_level_(logging::get_logger().level())
{
    logging::get_logger().set_level(logging::Level::Debug);
    logging::add_root_handler(std::make_unique<Collector>(records_));
}

LogCapture::~LogCapture()
{
    logging::remove_root_handlers();
    logging::get_logger().set_level(root_level_);
}

QStringList LogCapture::take()
{
    QStringList lines;
    for (const logging::Record& record : *records_)
        lines << record.logger + u' ' + logging::level_name(record.level) + u' ' + record.message;
    records_->clear();
    return lines;
}

QStringList LogCapture::messages(const QString& logger) const
{
    QStringList lines;
    for (const logging::Record& record : *records_) {
        if (record.logger == logger)
            lines << record.message;
    }
    return lines;
}

} // namespace korvane::test
