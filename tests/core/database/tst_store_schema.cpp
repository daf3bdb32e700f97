// The library file's layout, its one migration, the seeded tags and the unit of work.

#include "core/database/store.h"
#include "support/test_environment.h"

#include <SQLiteCpp/Database.h>

using namespace korvane;

namespace {

struct Column {
    const char* name;
    const char* type;
    bool not_null;
};

struct ForeignKey {
    const char* from;
    const char* table;
    const char* on_delete;
};

struct ExpectedTable {
    const char* name;
    std::vector<Column> columns; // after id
    std::vector<const char*> unique;
    std::vector<ForeignKey> foreign_keys;
};

const std::vector<Column> PRACTICE_COLUMNS = {{"practice_time", "INTEGER", false},
                                              {"default_bpm", "INTEGER", false},
                                              {"metronome_subdivision", "VARCHAR", false},
                                              {"time_signature", "VARCHAR", false},
                                              {"timer_mode", "VARCHAR", false}};

std::vector<Column> concat(std::vector<Column> head, const std::vector<Column>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const std::vector<ExpectedTable> EXPECTED = {
    {"assets",
     concat({{"name", "VARCHAR", true},
             {"path", "TEXT", true},
             {"kind", "VARCHAR", false},
             {"notes", "TEXT", false},
             {"created_at", "DATETIME", false}},
            PRACTICE_COLUMNS),
     {"path"},
     {}},
    {"playlists",
     {{"name", "VARCHAR", true},
      {"description", "TEXT", false},
      {"created_at", "DATETIME", false},
      {"archived", "BOOLEAN", true},
      {"archived_at", "DATETIME", false},
      {"sort_order", "INTEGER", false}},
     {"name"},
     {}},
    {"collections",
     concat(
         {{"name", "VARCHAR", true}, {"notes", "TEXT", false}, {"created_at", "DATETIME", false}},
         PRACTICE_COLUMNS),
     {"name"},
     {}},
    {"collection_items",
     {{"collection_id", "INTEGER", true},
      {"asset_id", "INTEGER", true},
      {"position", "INTEGER", true}},
     {},
     {{"collection_id", "collections", "CASCADE"}, {"asset_id", "assets", "CASCADE"}}},
    {"playlist_items",
     {{"playlist_id", "INTEGER", true},
      {"item_type", "VARCHAR", true},
      {"item_id", "INTEGER", true},
      {"position", "INTEGER", true},
      {"notes", "TEXT", false},
      {"practice_time", "INTEGER", false},
      {"bpm", "INTEGER", false},
      {"metronome_subdivision", "VARCHAR", false},
      {"time_signature", "VARCHAR", false}},
     {},
     {{"playlist_id", "playlists", "NO ACTION"}}},
    {"window_snapshots",
     {{"ref_type", "VARCHAR", true},
      {"ref_id", "INTEGER", true},
      {"snapshot_name", "VARCHAR", false},
      {"snapshot_data", "TEXT", true},
      {"created_at", "DATETIME", false},
      {"updated_at", "DATETIME", false}},
     {},
     {}},
    {"app_launch_identity",
     {{"configured_app_key", "VARCHAR", true},
      {"identity_data", "TEXT", true},
      {"created_at", "DATETIME", false},
      {"last_confirmed_at", "DATETIME", false}},
     {"configured_app_key"},
     {}},
    {"tag_definitions",
     {{"name", "VARCHAR", true},
      {"color", "VARCHAR", false},
      {"icon", "VARCHAR", false},
      {"display_order", "INTEGER", false},
      {"is_system", "INTEGER", false},
      {"created_at", "DATETIME", false}},
     {"name"},
     {}},
    {"asset_tags",
     {{"asset_id", "INTEGER", true},
      {"tag_name", "VARCHAR", true},
      {"created_at", "DATETIME", false}},
     {},
     {{"asset_id", "assets", "CASCADE"}}},
    {"collection_tags",
     {{"collection_id", "INTEGER", true},
      {"tag_name", "VARCHAR", true},
      {"created_at", "DATETIME", false}},
     {},
     {{"collection_id", "collections", "CASCADE"}}},
};

SQLite::Database db_of(const test::TemporaryStore& library)
{
    return SQLite::Database(library.path().toStdString());
}

qint64 scalar(SQLite::Database&& db, const std::string& sql)
{
    SQLite::Statement stmt(db, sql);
    stmt.executeStep();
    return stmt.getColumn(0).getInt64();
}

qint64 scalar(SQLite::Database& db, const std::string& sql)
{
    SQLite::Statement stmt(db, sql);
    stmt.executeStep();
    return stmt.getColumn(0).getInt64();
}

// A playlists table as created before the sort order existed, with one playlist in it.
void write_old_library(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE playlists (id INTEGER NOT NULL, name VARCHAR NOT NULL, description TEXT,"
            " created_at DATETIME DEFAULT (CURRENT_TIMESTAMP), archived BOOLEAN NOT NULL,"
            " archived_at DATETIME, PRIMARY KEY (id), UNIQUE (name))");
    db.exec("INSERT INTO playlists (name, description, archived) VALUES ('Warm-up', 'old', 0)");
}

qint64 insert_playlist(Store& store, const char* name)
{
    Session s = store.session();
    s.exec("INSERT INTO playlists (name, archived) VALUES (?, 0)", name);
    s.commit();
    return s.last_insert_id();
}

// Every row and definition that a reopen could touch.
QStringList dump(const QString& path)
{
    SQLite::Database db(path.toStdString());
    QStringList rows;
    for (const char* query : {"SELECT group_concat(id || name || display_order || created_at, ',') "
                              "FROM tag_definitions",
                              "SELECT group_concat(id || name || created_at, ',') FROM playlists",
                              "SELECT group_concat(sql, ';') FROM sqlite_master"}) {
        SQLite::Statement stmt(db, query);
        stmt.executeStep();
        rows << sql::text(stmt.getColumn(0));
    }
    return rows;
}

} // namespace

class TestStoreSchema : public QObject {
    Q_OBJECT

private slots:
    void new_library_has_documented_tables_data();
    void new_library_has_documented_tables();
    void new_library_seeds_six_tags();
    void reopening_changes_nothing();
    void old_playlists_table_gains_sort_order();
    void deleted_tags_are_seeded_again();
    void interrupted_seeding_leaves_no_partial_vocabulary();
    void largest_id_is_reused();
    void playlist_with_items_is_protected_by_foreign_key();
    void connections_use_durable_settings();
    void uncommitted_session_is_rolled_back();
    void reset_connections_opens_fresh_connection();
    void unopenable_path_fails();
};

void TestStoreSchema::new_library_has_documented_tables_data()
{
    QTest::addColumn<int>("table");
    for (size_t i = 0; i < EXPECTED.size(); ++i)
        QTest::newRow(EXPECTED[i].name) << int(i);
}

void TestStoreSchema::new_library_has_documented_tables()
{
    QFETCH(int, table);
    const ExpectedTable& expected = EXPECTED[size_t(table)];
    test::TemporaryStore library;
    SQLite::Database db(library.path().toStdString());

    SQLite::Statement info(db, std::string("PRAGMA table_info(") + expected.name + ")");
    std::vector<Column> columns = {{"id", "INTEGER", true}};
    columns.insert(columns.end(), expected.columns.begin(), expected.columns.end());
    size_t index = 0;
    while (info.executeStep()) {
        QVERIFY2(index < columns.size(), info.getColumn(1).getText());
        const Column& column = columns[index];
        QCOMPARE(QString(info.getColumn(1).getText()), QString(column.name));
        QCOMPARE(QString(info.getColumn(2).getText()), QString(column.type));
        QCOMPARE(info.getColumn(3).getInt() != 0, column.not_null);
        QCOMPARE(info.getColumn(5).getInt() != 0, index == 0); // id is the primary key
        ++index;
    }
    QCOMPARE(index, columns.size());

    // The id is an alias of the row id, and no table has AUTOINCREMENT.
    SQLite::Statement sql(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?");
    sql.bind(1, expected.name);
    QVERIFY(sql.executeStep());
    QVERIFY(!QString(sql.getColumn(0).getText()).contains("AUTOINCREMENT", Qt::CaseInsensitive));

    std::vector<QString> unique;
    SQLite::Statement indexes(db, std::string("PRAGMA index_list(") + expected.name + ")");
    while (indexes.executeStep()) {
        QCOMPARE(QString(indexes.getColumn(3).getText()), QString("u")); // no other indexes
        SQLite::Statement index_info(db, std::string("PRAGMA index_info(") +
                                             indexes.getColumn(1).getText() + ")");
        while (index_info.executeStep())
            unique.push_back(index_info.getColumn(2).getText());
    }
    QCOMPARE(unique.size(), expected.unique.size());
    for (size_t i = 0; i < unique.size(); ++i)
        QCOMPARE(unique[i], QString(expected.unique[i]));

    SQLite::Statement keys(db, std::string("PRAGMA foreign_key_list(") + expected.name + ")");
    std::vector<ForeignKey> found;
    std::vector<std::string> storage;
    size_t key_count = 0;
    while (keys.executeStep()) {
        const QString from = keys.getColumn(3).getText();
        const auto match = std::find_if(expected.foreign_keys.begin(), expected.foreign_keys.end(),
                                        [&](const ForeignKey& key) { return from == key.from; });
        QVERIFY2(match != expected.foreign_keys.end(), qPrintable(from));
        QCOMPARE(QString(keys.getColumn(2).getText()), QString(match->table));
        QCOMPARE(QString(keys.getColumn(4).getText()), QString("id"));
        QCOMPARE(QString(keys.getColumn(6).getText()), QString(match->on_delete));
        ++key_count;
    }
    QCOMPARE(key_count, expected.foreign_keys.size());
}

void TestStoreSchema::new_library_seeds_six_tags()
{
    test::TemporaryStore library;
    SQLite::Database db(library.path().toStdString());
    SQLite::Statement tags(db, "SELECT name, color, icon, display_order, is_system FROM "
                               "tag_definitions ORDER BY display_order");
    const QStringList names = {"song", "exercise", "scales", "lesson", "rhythm", "technique"};
    const QStringList colors = {"#3b82f6", "#10b981", "#8b5cf6", "#6366f1", "#ef4444", "#14b8a6"};
    const QStringList icons = {
        QString::fromUtf8("\U0001F3B5"), QString::fromUtf8("\U0001F4AA"),
        QString::fromUtf8("\U0001F3BC"), QString::fromUtf8("\U0001F468\u200D\U0001F3EB"),
        QString::fromUtf8("\U0001F941"), QString::fromUtf8("\U0001F3AF")};
    int row = 0;
    while (tags.executeStep()) {
        QCOMPARE(QString::fromUtf8(tags.getColumn(0).getText()), names[row]);
        QCOMPARE(QString::fromUtf8(tags.getColumn(1).getText()), colors[row]);
        QCOMPARE(QString::fromUtf8(tags.getColumn(2).getText()), icons[row]);
        QCOMPARE(tags.getColumn(3).getInt(), row + 1);
        QCOMPARE(tags.getColumn(4).getInt(), 0);
        ++row;
    }
    QCOMPARE(row, 6);
}

void TestStoreSchema::reopening_changes_nothing()
{
    test::TemporaryStore library;
    insert_playlist(library.store(), "Scales");
    const QStringList before = dump(library.path());
    library.reopen();
    library.reopen();
    QCOMPARE(dump(library.path()), before);
}

void TestStoreSchema::old_playlists_table_gains_sort_order()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.sqlite3");
    write_old_library(path);

    Store store(path);
    Session s = store.session();
    SQLite::Statement rows = s.query("SELECT name, description, sort_order FROM playlists");
    QVERIFY(rows.executeStep());
    QCOMPARE(sql::text(rows.getColumn(0)), QString("Warm-up"));
    QCOMPARE(sql::text(rows.getColumn(1)), QString("old"));
    QVERIFY(rows.getColumn(2).isNull());
    QVERIFY(!rows.executeStep());
    QCOMPARE(s.exec("UPDATE playlists SET sort_order = 0"), 1);
}

void TestStoreSchema::deleted_tags_are_seeded_again()
{
    test::TemporaryStore library;
    {
        Session s = library->session();
        s.exec("DELETE FROM tag_definitions");
        s.commit();
    }
    library.reopen();
    SQLite::Database db(library.path().toStdString());
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM tag_definitions"), 6);
    QCOMPARE(scalar(db, "SELECT display_order FROM tag_definitions WHERE name = 'technique'"), 6);
}

void TestStoreSchema::interrupted_seeding_leaves_no_partial_vocabulary()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite3");
    {
        Store first(path);
    }
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM tag_definitions");
        // The fourth default tag cannot be written, as when the run ends at that moment.
        db.exec("CREATE TRIGGER refuse_lesson BEFORE INSERT ON tag_definitions "
                "WHEN NEW.name = 'lesson' BEGIN SELECT RAISE(ABORT, 'interrupted'); END");
    }
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, Store{path});
    QCOMPARE(scalar(SQLite::Database(path.toStdString()), "SELECT COUNT(*) FROM tag_definitions"),
             0);

    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DROP TRIGGER refuse_lesson");
    }
    Store reopened(path);
    QCOMPARE(reopened.list_tag_definitions().size(), size_t(6));
}

void TestStoreSchema::largest_id_is_reused()
{
    test::TemporaryStore library;
    insert_playlist(library.store(), "One");
    const qint64 last = insert_playlist(library.store(), "Two");
    {
        Session s = library->session();
        s.exec("DELETE FROM playlists WHERE id = ?", last);
        s.commit();
    }
    QCOMPARE(insert_playlist(library.store(), "Three"), last);
}

void TestStoreSchema::playlist_with_items_is_protected_by_foreign_key()
{
    test::TemporaryStore library;
    const qint64 playlist = insert_playlist(library.store(), "Daily");
    Session s = library->session();
    s.exec("INSERT INTO playlist_items (playlist_id, item_type, item_id, position) "
           "VALUES (?, 'asset', 1, 0)",
           playlist);
    s.commit();
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception,
                             s.exec("DELETE FROM playlists WHERE id = ?", playlist));
    QCOMPARE(s.exec("DELETE FROM playlist_items WHERE playlist_id = ?", playlist), 1);
    QCOMPARE(s.exec("DELETE FROM playlists WHERE id = ?", playlist), 1);
}

void TestStoreSchema::connections_use_durable_settings()
{
    test::TemporaryStore library;
    Session s = library->session();
    const auto pragma = [&s](const char* name) {
        SQLite::Statement stmt = s.query(std::string("PRAGMA ") + name);
        stmt.executeStep();
        return QString::fromUtf8(stmt.getColumn(0).getText());
    };
    QCOMPARE(pragma("foreign_keys"), QString("1"));
    QCOMPARE(pragma("synchronous"), QString("2")); // FULL
    QCOMPARE(pragma("journal_mode"), QString("delete"));
}

void TestStoreSchema::uncommitted_session_is_rolled_back()
{
    test::TemporaryStore library;
    {
        Session s = library->session();
        s.exec("INSERT INTO playlists (name, archived) VALUES ('Draft', 0)");
    }
    QCOMPARE(scalar(db_of(library), "SELECT COUNT(*) FROM playlists"), 0);
    {
        Session s = library->session();
        s.exec("INSERT INTO playlists (name, archived) VALUES ('Kept', 0)");
        s.commit();
        s.exec("INSERT INTO playlists (name, archived) VALUES ('Dropped', 0)");
    }
    SQLite::Database db = db_of(library);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM playlists"), 1);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM playlists WHERE name = 'Kept'"), 1);
}

void TestStoreSchema::reset_connections_opens_fresh_connection()
{
    test::TemporaryStore library;
    const auto cache_size = [&library] {
        Session s = library->session();
        SQLite::Statement stmt = s.query("PRAGMA cache_size");
        stmt.executeStep();
        return stmt.getColumn(0).getInt();
    };
    const int fresh = cache_size();
    {
        Session s = library->session();
        s.exec("PRAGMA cache_size=123"); // lives on the pooled connection
    }
    QCOMPARE(cache_size(), 123);
    library->reset_connections();
    QCOMPARE(cache_size(), fresh);
}

void TestStoreSchema::unopenable_path_fails()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, Store(dir.filePath("missing/library.sqlite3")));
}

KORVANE_TEST_MAIN(TestStoreSchema)
#include "tst_store_schema.moc"
