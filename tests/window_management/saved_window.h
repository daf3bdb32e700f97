#pragma once

#include "core/database/window_records.h"
#include "core/utils/waiting.h"

#include <vector>

// What the window-manager tests save and wait for.
namespace korvane::test {

// A window record as the Windows capture saves it.
inline WindowRecord saved_record(const QString& process, const QString& title, const EdgeRect& rect,
                                 const QString& show_cmd = QStringLiteral("normal"))
{
    WindowRecord record;
    record.app = process;
    record.process_name = process;
    record.title = title;
    record.show_cmd = show_cmd;
    record.normal_rect = rect;
    record.current_rect = rect;
    return record;
}

// How long the waits took together.
inline Seconds total(const std::vector<Seconds>& waits)
{
    Seconds sum{0};
    for (const Seconds wait : waits)
        sum += wait;
    return sum;
}

} // namespace korvane::test
