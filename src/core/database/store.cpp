#include "core/database/store.h"

#include "core/database/schema.h"
#include "core/database/store_support.h"

#include <SQLiteCpp/Database.h>

namespace korvane {

namespace {

// The default tag vocabulary of a new library, in display order.
struct DefaultTag {
    const char* name;
    const char* color;
    const char* icon; // UTF-8
};

const DefaultTag DEFAULT_TAGS[] = {
    {"song", "#3b82f6", "\U0001F3B5"},   {"exercise", "#10b981", "\U0001F4AA"},
    {"scales", "#8b5cf6", "\U0001F3BC"}, {"lesson", "#6366f1", "\U0001F468\u200D\U0001F3EB"},
    {"rhythm", "#ef4444", "\U0001F941"}, {"technique", "#14b8a6", "\U0001F3AF"},
};

// Matches the usual driver's wait for a lock held by another connection.
constexpr int BUSY_TIMEOUT_MS = 5000;

} // namespace

Store::Store(const QString& db_path)
    : db_path_(db_path)
{
    _create_tables();
    _migrate();
    _seed_default_tags();
}

Store::~Store() = default;

std::unique_ptr<SQLite::Database> Store::_open_connection() const
{
    auto connection = std::make_unique<SQLite::Database>(
        db_path_.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, BUSY_TIMEOUT_MS);
    connection->exec("PRAGMA foreign_keys=ON");
    connection->exec("PRAGMA synchronous=FULL");
    connection->exec("PRAGMA journal_mode=DELETE");
    return connection;
}

Session Store::session()
{
    std::unique_ptr<SQLite::Database> connection;
    if (idle_connections_.empty()) {
        connection = _open_connection();
    } else {
        connection = std::move(idle_connections_.back());
        idle_connections_.pop_back();
    }
    const int generation = pool_generation_;
    return Session(std::move(connection),
                   [this, generation](std::unique_ptr<SQLite::Database> released) {
                       _release_connection(std::move(released), generation);
                   });
}

void Store::_release_connection(std::unique_ptr<SQLite::Database> connection, int generation)
{
    if (generation == pool_generation_)
        idle_connections_.push_back(std::move(connection));
}

void Store::reset_connections()
{
    ++pool_generation_;
    idle_connections_.clear();
}

void Store::_update_timer_mode(const char* table, qint64 id, const QString& timer_mode)
{
    {
        Session s = session();
        s.exec(std::string("UPDATE ") + table + " SET timer_mode = ? WHERE id = ?", timer_mode, id);
        s.commit();
    }
    // After a timer-mode change every later operation starts on a freshly opened connection.
    reset_connections();
}

void Store::_create_tables()
{
    Session s = session();
    for (const schema::Table& table : schema::TABLES)
        s.exec(table.create_sql);
    s.commit();
}

void Store::_migrate()
{
    Session s = session();
    try {
        s.exec(schema::ADD_PLAYLIST_SORT_ORDER);
        s.commit();
    } catch (const SQLite::Exception&) {
        // Every database made by this version already has the column.
    }
}

void Store::_seed_default_tags()
{
    // All six in one transaction: a run ended half-way must not leave a partial vocabulary that
    // is never completed, since seeding only happens while the table is empty.
    Session s = session();
    SQLite::Statement count = s.query("SELECT COUNT(*) FROM tag_definitions");
    count.executeStep();
    if (count.getColumn(0).getInt64() > 0)
        return;
    int order = 1;
    for (const DefaultTag& tag : DEFAULT_TAGS) {
        store_support::insert_tag_definition(s, QString::fromUtf8(tag.name),
                                             QString::fromUtf8(tag.color),
                                             QString::fromUtf8(tag.icon), order++);
    }
    s.commit();
}

} // namespace korvane
