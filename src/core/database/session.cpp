#include "core/database/session.h"

#include <sqlite3.h>

namespace korvane {

Session::Session(std::unique_ptr<SQLite::Database> connection, Release release)
    : connection_(std::move(connection))
    , release_(std::move(release))
{
    connection_->exec("BEGIN");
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
    connection_->exec("COMMIT");
    connection_->exec("BEGIN");
}

} // namespace korvane
