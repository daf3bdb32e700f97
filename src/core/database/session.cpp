#include "core/database/session.h"

#include <sqlite3.h>

namespace korvane {

Session::Session(std::unique_ptr<SQLite::Database> connection, Release release, Mode mode)
    : connection_(std::move(connection))
    , release_(std::move(release))
    , mode_(mode)
{
}

void Session::begin_if_idle()
{
    if (sqlite3_get_autocommit(connection_->getHandle()) != 0)
        connection_->exec(mode_ == Mode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Session::~Session()
{
    if (!connection_)
        return; // moved from
    try {
        if (sqlite3_get_autocommit(connection_->getHandle()) == 0)
            connection_->exec("ROLLBACK");
    } catch (...) {
        // A failed rollback leaves SQLite to roll back when the connection closes; the
        // connection is not pooled again.
        return;
    }
    release_(std::move(connection_));
}

void Session::commit()
{
    if (sqlite3_get_autocommit(connection_->getHandle()) == 0)
        connection_->exec("COMMIT");
}

} // namespace korvane
