#pragma once

#include "core/database/sql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>
#include <memory>
#include <string>

namespace korvane {

// One unit of work on a pooled connection: a transaction that begins with its first statement.
// commit() makes its changes durable; the next statement begins the next transaction. Whatever is
// not committed when the session ends is rolled back. Database errors propagate as
// SQLite::Exception.
//
// A Write session takes the write lock with its first statement (BEGIN IMMEDIATE): a transaction
// that reads first and writes later could otherwise meet another program's write and fail at
// once with "database is locked", since SQLite cannot wait for that lock without risking a
// deadlock. A Read session (BEGIN DEFERRED) never blocks other writers.
class Session {
public:
    using Release = std::function<void(std::unique_ptr<SQLite::Database>)>;
    enum class Mode { Write, Read };

    Session(std::unique_ptr<SQLite::Database> connection, Release release, Mode mode);
    Session(Session&&) noexcept = default;
    Session& operator=(Session&&) = delete;
    ~Session();

    SQLite::Database& db() { return *connection_; }

    // A prepared statement with the arguments bound to parameters 1, 2, 3 ...
    template <typename... Args>
    SQLite::Statement query(const std::string& sql_text, const Args&... args)
    {
        begin_if_idle();
        SQLite::Statement stmt(*connection_, sql_text);
        sql::bind_all(stmt, args...);
        return stmt;
    }

    // Runs a statement that returns no rows; returns the number of rows it changed.
    template <typename... Args> int exec(const std::string& sql_text, const Args&... args)
    {
        SQLite::Statement stmt = query(sql_text, args...);
        return stmt.exec();
    }

    qint64 last_insert_id() const { return connection_->getLastInsertRowid(); }

    void commit();

private:
    void begin_if_idle();

    std::unique_ptr<SQLite::Database> connection_;
    Release release_;
    Mode mode_;
};

} // namespace korvane
