#pragma once

#include "core/logging.h"

#include <QStringList>

#include <memory>
#include <utility>

namespace korvane::test {

// Collects "<logger> <LEVEL> <message>" for every record while it lives.
class LogCapture {
public:
    LogCapture()
    {
        auto handler = std::make_unique<Collector>(lines_);
        logging::add_root_handler(std::move(handler));
    }
    ~LogCapture() { logging::remove_root_handlers(); }

    QStringList take() { return std::exchange(*lines_, {}); }

private:
    class Collector : public logging::Handler {
    public:
        explicit Collector(std::shared_ptr<QStringList> lines)
            : lines_(std::move(lines))
        {
        }
        void handle(const logging::Record& record) override
        {
            *lines_ << record.logger + u' ' + logging::level_name(record.level) + u' ' +
                           record.message;
        }

    private:
        std::shared_ptr<QStringList> lines_;
    };

    std::shared_ptr<QStringList> lines_ = std::make_shared<QStringList>();
};

} // namespace korvane::test
