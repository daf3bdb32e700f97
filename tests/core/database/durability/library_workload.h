#pragma once

#include "core/database/session.h"

#include <QStringList>

#include <cstdint>

// A repeatable stream of small library edits for crash tests: each unit of work is a function of
// (seed, step) and of the database it runs on, so replaying steps 1..k on a copy of the same
// starting file yields exactly the content that k commits leave behind.
namespace korvane::durability {

// Runs step `step` of the workload on the session's open transaction, without committing. Every
// step rewrites the progress playlist's description, so no two consecutive states are equal.
void apply_step(Session& session, std::uint64_t seed, qint64 step);

// Every row of every library table, one line per row in table and id order.
QStringList library_content(Session& session);

} // namespace korvane::durability
