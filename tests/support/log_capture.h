#pragma once

#include "core/logging.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace korvane::test {

// Collects every record that reaches the root logger while it lives. The root logger passes all
// levels meanwhile, as the program's start-up configures it; loggers with a level of their own
// keep it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // "<logger> <LEVEL> <message>" for every record since the last take.
    QStringList take();

    // The messages of one logger so far; "print" holds the program's console lines.
    QStringList messages(const QString& logger) const;

private:
    std::shared_ptr<std::vector<logging::Record>> records_;
    logging::Level root_level_;
};

} // namespace korvane::test
