#pragma once

#include "core/logging.h"

#include <QStringList>

#include <memory>

namespace korvane::test {

// Collects the program's console lines (they are logged under "print") while it lives.
class ConsoleCapture {
public:
    ConsoleCapture()
        : print_level_(logging::get_logger(QStringLiteral("print")).level())
    {
        logging::get_logger(QStringLiteral("print")).set_level(logging::Level::Info);
        logging::add_root_handler(std::make_unique<Collector>(lines_));
    }
    ~ConsoleCapture()
    {
        logging::remove_root_handlers();
        logging::get_logger(QStringLiteral("print")).set_level(print_level_);
    }

    const QStringList& lines() const { return *lines_; }

private:
    class Collector : public logging::Handler {
    public:
        explicit Collector(std::shared_ptr<QStringList> lines)
            : lines_(std::move(lines))
        {
        }
        void handle(const logging::Record& record) override
        {
            if (record.logger == u"print")
                *lines_ << record.message;
        }

    private:
        std::shared_ptr<QStringList> lines_;
    };

    logging::Level print_level_;
    std::shared_ptr<QStringList> lines_ = std::make_shared<QStringList>();
};

} // namespace korvane::test
