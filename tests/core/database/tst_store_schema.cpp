// The library file's layout, its one migration, the seeded tags, the unit of work, the files that
// are refused, and the conventions every operation keeps (text stored exactly, int positions).

#include "core/database/store.h"
#include "core/errors.h"
#include "store_test_helpers.h"
#include "support/test_environment.h"

#include <SQLiteCpp/Database.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>

using namespace korvane;

namespace {

struct Column {
    const char* name;
    const char* type;
    bool not_null;
};

// The referenced column has no field here because the test requires it to be "id" for every key. A
// key that points at another column would need a new field and a changed check.
struct ForeignKey {
    const char* from;
    const char* table;
    const char* on_delete;
};

// Columns are compared position by position, so their order here must be the order in the file.
// Foreign keys are looked up by their column, so their order does not matter.
struct ExpectedTable {
    const char* name;
    std::vector<Column> columns; // after id
    // The columns of all unique constraints in one flat list. A constraint over two columns would
    // add two entries, with nothing to show that they belong together.
    std::vector<const char*> unique;
    std::vector<ForeignKey> foreign_keys;
};

// Must stay above EXPECTED. Both are built at start-up in the order they are defined, and concat
// would otherwise read a vector that is not constructed yet.
const std::vector<Column> PRACTICE_COLUMNS = {{"practice_time", "INTEGER", false},
                                              {"default_bpm", "INTEGER", false},
                                              {"metronome_subdivision", "VARCHAR", false},
                                              {"time_signature", "VARCHAR", false},
                                              {"timer_mode", "VARCHAR", false}};

// Takes the head by value, so a braced list can be passed and then extended in place. For assets,
// five columns of its own and the five practice columns make ten, and the test puts id in front as
// the eleventh.
std::vector<Column> concat(std::vector<Column> head, const std::vector<Column>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The index in this list is the data row of the layout test. Note what has no foreign key:
// item_id, ref_id and tag_name are plain values, so the database does not check that they name an
// existing row. playlist_items is the one table whose key does not cascade.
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

// Opens a second connection beside the store's own, read-only by SQLiteCpp's default. It sees
// committed data only, which is what the rollback checks rely on.
SQLite::Database db_of(const test::TemporaryStore& library)
{
    return SQLite::Database(library.path().toStdString());
}

// Overload for a temporary database, which cannot bind to the reference version below. The
// temporary lives until the caller's full expression ends, and the statement is destroyed before
// that.
qint64 scalar(SQLite::Database&& db, const std::string& sql)
{
    SQLite::Statement stmt(db, sql);
    stmt.executeStep();
    return stmt.getColumn(0).getInt64();
}

// Lets several queries share one connection. The result of the step is not looked at, so the query
// must yield a row, as COUNT(*) does even on an empty table.
qint64 scalar(SQLite::Database& db, const std::string& sql)
{
    SQLite::Statement stmt(db, sql);
    stmt.executeStep();
    return stmt.getColumn(0).getInt64();
}

// A library from before the sort order existed, with one playlist in it.
void write_old_library(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The table matters even though no row goes in. A file holding just this table is accepted as
    // a library in the refusal cases below, so the old file gets as far as the migration.
    db.exec("CREATE TABLE assets (id INTEGER NOT NULL, name VARCHAR NOT NULL, path TEXT NOT NULL,"
            " PRIMARY KEY (id), UNIQUE (path))");
    // Everything the current playlists table has except sort_order. The archived column is NOT
    // NULL without a default, so the insert below has to give it a value.
    db.exec("CREATE TABLE playlists (id INTEGER NOT NULL, name VARCHAR NOT NULL, description TEXT,"
            " created_at DATETIME DEFAULT (CURRENT_TIMESTAMP), archived BOOLEAN NOT NULL,"
            " archived_at DATETIME, PRIMARY KEY (id), UNIQUE (name))");
    db.exec("INSERT INTO playlists (name, description, archived) VALUES ('Warm-up', 'old', 0)");
}

// Writes the row with plain SQL, so sort_order is left out and the tests do not depend on
// create_playlist. The id can still be read after the commit because SQLite keeps the last
// inserted id per connection, not per transaction.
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
    // In SQL, joining with || gives NULL as soon as one part is NULL, and group_concat skips
    // NULLs. A nullable column added to one of these lists could therefore make whole rows
    // disappear from the dump. The last query covers table, index, view and trigger definitions.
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

// A file that cannot be opened gives an empty array, the same as an empty file. Comparing against
// earlier bytes therefore notices a vanished file only if those bytes were not empty.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a file read-only for everyone (root included) while it lives: the immutable attribute or
// a read-only bind mount of its directory.
class ReadOnlyLibrary {
public:
    // Immutable and ReadOnlyMount stop root as well but need privileges to set up. Permissions
    // needs none but has no effect on root, so which of them can run depends on the user running
    // the tests.
    enum class How { Immutable, ReadOnlyMount, Permissions };

    // False when this file system or process cannot do it.
    bool apply(How how, const QString& dir, const QString& path)
    {
        switch (how) {
        case How::Immutable:
            // The path is recorded only once the attribute is set, so the destructor undoes only
            // what was really done. The comma operator turns the assignment into the value true.
            return set_immutable(path, true) && (immutable_ = path, true);
        case How::ReadOnlyMount: {
            const QByteArray target = QFile::encodeName(dir);
            // Binding the directory onto itself makes it a mount point of its own. The read-only
            // remount then affects this directory alone, not the whole file system it lies on.
            if (::mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
                return false;
            // Recorded before the remount, so that if the second call fails the destructor still
            // detaches the bind mount made by the first.
            mounted_ = dir;
            // A second call is needed because Linux ignores MS_RDONLY when a bind mount is first
            // created. The flag takes effect only on a remount of it.
            return ::mount(nullptr, target.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                           nullptr) == 0;
        }
        // Leaves nothing for the destructor to undo: deleting a file needs write permission on its
        // directory, not on the file, so the temporary directory can still be removed.
        case How::Permissions:
            // The file's mode binds everyone but root.
            return ::geteuid() != 0 && QFile::setPermissions(path, QFileDevice::ReadOwner);
        }
        return false;
    }

    // Must run before the temporary directory is deleted, since an immutable file or a read-only
    // mount would block that. Declare the object after the QTemporaryDir, because locals are
    // destroyed in reverse order.
    ~ReadOnlyLibrary()
    {
        if (!immutable_.isEmpty())
            set_immutable(immutable_, false);
        // MNT_DETACH takes the mount out of the tree at once, even if something still holds a file
        // open in it, where a plain unmount would fail as busy.
        if (!mounted_.isEmpty())
            ::umount2(QFile::encodeName(mounted_).constData(), MNT_DETACH);
    }

private:
    // Opens the file for reading even when clearing the flag, because an immutable file cannot be
    // opened for writing and the attribute could then never be removed. Returns false if any step
    // fails, for example for lack of privilege.
    static bool set_immutable(const QString& path, bool on)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // Changes the one bit and keeps the file's other attributes, which is why the current
        // flags are read first. If that read failed, the check on done below keeps the made-up
        // value from being written.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    // Empty means there is nothing to undo. The same goes for mounted_.
    QString immutable_;
    QString mounted_;
};

// An operation given user text, and the field its refusal names.
struct UnstorableCase {
    const char* name;
    // The start of the expected message: with "The colour" here, the error has to begin "The
    // colour contains".
    const char* field;
    std::function<void(Store&, const QString&)> run;
};

// The data function and the test both index this one list, so a row number means the same case in
// both. It is built on the first call and lives until the program ends.
const std::vector<UnstorableCase>& unstorable_cases()
{
    static const std::vector<UnstorableCase> cases = {
        {"asset name", "The name",
         [](Store& s, const QString& text) {
             s.add_asset(text, "https://example.org/x");
         }},
        {"asset notes", "The notes",
         [](Store& s, const QString& text) {
             // The link itself is valid, so the only text that can be refused is the notes. The
             // description, rename and colour cases likewise pass valid text for everything but
             // the field under test.
             s.update_asset_notes(test::insert_link(s, "a"), text);
         }},
        {"playlist name", "The name",
         [](Store& s, const QString& text) {
             s.create_playlist(text);
         }},
        {"playlist description", "The description",
         [](Store& s, const QString& text) {
             s.create_playlist("Daily", text);
         }},
        {"playlist renamed", "The name",
         [](Store& s, const QString& text) {
             s.rename_playlist(s.create_playlist("Daily").id, text);
         }},
        {"collection name", "The name",
         [](Store& s, const QString& text) {
             s.create_collection(text, {});
         }},
        {"tag name", "The tag name",
         [](Store& s, const QString& text) {
             s.add_tag_definition(text);
         }},
        {"tag colour", "The colour",
         [](Store& s, const QString& text) {
             s.add_tag_definition("blues", text);
         }},
        {"snapshot data", "The snapshot data",
         [](Store& s, const QString& text) {
             s.save_window_snapshot("asset", 1, text);
         }},
        // A lookup for text that no row can hold is refused too, never matched against "?".
        {"looked-up path", "The text",
         [](Store& s, const QString& text) {
             s.get_asset_by_path(text);
         }},
    };
    return cases;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry the enum. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace and after the class.
Q_DECLARE_METATYPE(ReadOnlyLibrary::How)

class TestStoreSchema : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test and takes a slot ending in _data as the source of
    // rows for the slot with the rest of the name. The pairing is by name alone, so rename both
    // together.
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
    void migration_failure_stops_opening();
    void write_session_keeps_other_writers_out();
    void other_programs_database_is_refused_untouched_data();
    void other_programs_database_is_refused_untouched();
    void non_regular_file_is_refused_data();
    void non_regular_file_is_refused();
    void read_only_library_is_refused_data();
    void read_only_library_is_refused();
    void path_is_a_plain_file_name_data();
    void path_is_a_plain_file_name();
    void text_is_read_back_exactly();
    void unstorable_text_is_refused_naming_the_field_data();
    void unstorable_text_is_refused_naming_the_field();
    void appending_after_largest_int_is_refused_data();
    void appending_after_largest_int_is_refused();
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
        // Guards the index before it is used, and reports the name of a column the list does not
        // expect.
        QVERIFY2(index < columns.size(), info.getColumn(1).getText());
        const Column& column = columns[index];
        QCOMPARE(QString(info.getColumn(1).getText()), QString(column.name));
        QCOMPARE(QString(info.getColumn(2).getText()), QString(column.type));
        // Column 3 of table_info is the NOT NULL flag. Column 5, checked next, is the position
        // within the primary key, counted from 1, and is 0 for columns outside it.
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
        // Column 3 of index_list is the index's origin: "u" for a UNIQUE constraint, "c" for
        // CREATE INDEX, "pk" for a primary key. An INTEGER PRIMARY KEY needs no index, so a "pk"
        // row would mean that id is no longer an alias of the row id.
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
        // In foreign_key_list, column 2 is the referenced table, 3 the local column, 4 the
        // referenced column and 6 the ON DELETE action. Looking the key up by local column keeps
        // the test free of the order SQLite reports them in.
        const auto match = std::find_if(expected.foreign_keys.begin(), expected.foreign_keys.end(),
                                        [&](const ForeignKey& key) { return from == key.from; });
        QVERIFY2(match != expected.foreign_keys.end(), qPrintable(from));
        QCOMPARE(QString(keys.getColumn(2).getText()), QString(match->table));
        QCOMPARE(QString(keys.getColumn(4).getText()), QString("id"));
        QCOMPARE(QString(keys.getColumn(6).getText()), QString(match->on_delete));
        ++key_count;
    }
    // The loop finds unexpected keys, and the count finds missing ones.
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
    // The fourth icon is two symbols joined by U+200D, a zero-width joiner, so it also shows that
    // a sequence of several code points is stored whole.
    const QStringList icons = {
        QString::fromUtf8("\U0001F3B5"), QString::fromUtf8("\U0001F4AA"),
        QString::fromUtf8("\U0001F3BC"), QString::fromUtf8("\U0001F468\u200D\U0001F3EB"),
        QString::fromUtf8("\U0001F941"), QString::fromUtf8("\U0001F3AF")};
    int row = 0;
    while (tags.executeStep()) {
        QCOMPARE(QString::fromUtf8(tags.getColumn(0).getText()), names[row]);
        QCOMPARE(QString::fromUtf8(tags.getColumn(1).getText()), colors[row]);
        QCOMPARE(QString::fromUtf8(tags.getColumn(2).getText()), icons[row]);
        // Display order starts at 1, not 0: "song" in row 0 has 1 and "technique" in row 5 has 6.
        QCOMPARE(tags.getColumn(3).getInt(), row + 1);
        QCOMPARE(tags.getColumn(4).getInt(), 0);
        ++row;
    }
    QCOMPARE(row, 6);
}

void TestStoreSchema::reopening_changes_nothing()
{
    test::TemporaryStore library;
    // Adds a row of the user's own, so the dump covers more than the seeded data.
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
    // Existing playlists get NULL, not 0, so code that sorts by this column has to cope with rows
    // that have no position yet.
    QVERIFY(rows.getColumn(2).isNull());
    QVERIFY(!rows.executeStep());
    // Shows that the new column can be written; exec returns the number of changed rows. Nothing
    // is committed, so the update is dropped with the session.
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
    // The last tag is back at its original position 6, so seeding again restores the order as well
    // as the names.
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
    // Song, exercise and scales come before lesson, so three inserts have succeeded when the
    // trigger aborts the fourth. The count of 0 below shows that they are undone together; tags
    // committed one by one would leave 3.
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
    // Without AUTOINCREMENT, SQLite takes the largest id present plus one. The rows get 1 and 2,
    // row 2 is deleted, and the next insert gets 2 again. An id remembered after its row is gone
    // can therefore come to mean a different playlist.
    QCOMPARE(insert_playlist(library.store(), "Three"), last);
}

void TestStoreSchema::playlist_with_items_is_protected_by_foreign_key()
{
    test::TemporaryStore library;
    const qint64 playlist = insert_playlist(library.store(), "Daily");
    Session s = library->session();
    // The library holds no asset 1, yet the row is accepted, because item_id has no foreign key.
    // Only playlist_id is checked.
    s.exec("INSERT INTO playlist_items (playlist_id, item_type, item_id, position) "
           "VALUES (?, 'asset', 1, 0)",
           playlist);
    s.commit();
    // The failed DELETE undoes just itself and the session stays usable. The lines below give the
    // order that works: first the entries, then the playlist.
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception,
                             s.exec("DELETE FROM playlists WHERE id = ?", playlist));
    QCOMPARE(s.exec("DELETE FROM playlist_items WHERE playlist_id = ?", playlist), 1);
    QCOMPARE(s.exec("DELETE FROM playlists WHERE id = ?", playlist), 1);
}

void TestStoreSchema::connections_use_durable_settings()
{
    test::TemporaryStore library;
    Session s = library->session();
    // Asks through a session because foreign_keys and synchronous belong to the connection and are
    // not stored in the file. A separately opened database would report its own defaults.
    const auto pragma = [&s](const char* name) {
        SQLite::Statement stmt = s.query(std::string("PRAGMA ") + name);
        stmt.executeStep();
        return QString::fromUtf8(stmt.getColumn(0).getText());
    };
    // SQLite leaves foreign keys off unless a connection turns them on. Without this, the cascades
    // would do nothing and a playlist could be deleted from under its entries.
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
        // The session goes on after a commit, and this insert belongs to a new unit of work.
        // Leaving the scope without a second commit discards it and keeps the earlier row.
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
    // SQLite can create a missing file but not a missing directory, so the open itself fails.
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, Store(dir.filePath("missing/library.sqlite3")));
}

void TestStoreSchema::migration_failure_stops_opening()
{
    // Any failure other than the column being there already must stop the opening, not leave
    // every playlist listing of the run to fail. Here "playlists" cannot take a column.
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite3");
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Gets the file past the check for other programs' databases. A file with nothing but a
        // view is refused there with a ValueError, and the migration would never be reached.
        db.exec("CREATE TABLE assets (id INTEGER NOT NULL, PRIMARY KEY (id))");
        db.exec("CREATE VIEW playlists AS SELECT 1 AS id, 'x' AS name");
    }
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, Store{path});
}

void TestStoreSchema::write_session_keeps_other_writers_out()
{
    test::TemporaryStore library;
    SQLite::Database other(library.path().toStdString(), SQLite::OPEN_READWRITE); // no waiting
    {
        // A unit of work that reads and then writes holds the write lock from its first read, so
        // another program's write cannot come between and make it fail.
        Session s = library->session();
        SQLite::Statement read = s.query("SELECT COUNT(*) FROM playlists");
        read.executeStep();
        // Without a busy timeout, the second connection fails at once instead of waiting for the
        // lock. At this point the session has only read, so the lock must have been taken when it
        // began.
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, other.exec("BEGIN IMMEDIATE"));
        s.exec("INSERT INTO playlists (name, archived) VALUES ('Daily', 0)");
        s.commit();
        other.exec("BEGIN IMMEDIATE"); // released by the commit
        other.exec("ROLLBACK");
    }
    // Readers stay out of writers' way.
    Session r = library->read_session();
    // The read statement stays open while the other connection begins to write. In rollback
    // journal mode, BEGIN IMMEDIATE takes a reserved lock, which can exist beside readers.
    SQLite::Statement read = r.query("SELECT COUNT(*) FROM playlists");
    read.executeStep();
    other.exec("BEGIN IMMEDIATE");
    other.exec("ROLLBACK");
}

void TestStoreSchema::other_programs_database_is_refused_untouched_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("refused");
    QTest::newRow("table of its own")
        << QStringList{"CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"} << true;
    // Sharing a table name is not enough to be taken for a library. WAL mode is recorded in the
    // file header, so a switch to the library's own journal mode would show up in the byte
    // comparison.
    QTest::newRow("WAL database with a playlists table")
        << QStringList{"PRAGMA journal_mode=WAL",
                       "CREATE TABLE playlists (id INTEGER PRIMARY KEY, title TEXT)",
                       "INSERT INTO playlists (title) VALUES ('mine')"}
        << true;
    QTest::newRow("only a view") << QStringList{"CREATE VIEW answer AS SELECT 42"} << true;
    // No statements leave a file of zero bytes, which is accepted and filled as a new library.
    QTest::newRow("empty database") << QStringList{} << false;
    QTest::newRow("library without its newer tables")
        << QStringList{"CREATE TABLE assets (id INTEGER NOT NULL, name VARCHAR NOT NULL, path TEXT "
                       "NOT NULL, PRIMARY KEY (id), UNIQUE (path))"}
        << false;
}

void TestStoreSchema::other_programs_database_is_refused_untouched()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath("other.sqlite3");
    {
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        // Closes at the end of this block, before the bytes are read. When the last connection to
        // a WAL database closes, SQLite copies the log into the main file, so the snapshot
        // includes the inserted row.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        for (const QString& statement : statements)
            db.exec(statement.toStdString());
    }
    const QByteArray before = file_bytes(path);

    if (!refused) {
        Store store(path);
        QCOMPARE(store.list_tag_definitions().size(), size_t(6));
        return;
    }
    // Written out with try and catch, as the message is checked as well as the type. QFAIL returns
    // from the test, so the byte comparison below runs only after a refusal.
    try {
        Store store(path);
        QFAIL("another program's database was opened");
    } catch (const ValueError& error) {
        QVERIFY2(error.message().contains("is not a Korvane library"), qPrintable(error.message()));
    }
    QCOMPARE(file_bytes(path), before);
}

void TestStoreSchema::non_regular_file_is_refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("device") << "device";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("directory") << "directory";
}

void TestStoreSchema::non_regular_file_is_refused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath("library.sqlite3");
    if (kind == "device")
        path = "/dev/null";
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(path));

    // Opening a FIFO for reading waits until someone writes to it, so a store that did so before
    // checking the file type would hang this test. The listing below includes QDir::System because
    // Qt leaves FIFOs out otherwise.
    QVERIFY_THROWS_EXCEPTION(ValueError, Store{path});
    // Nothing was created beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             kind == "device" ? QStringList() : QStringList{"library.sqlite3"});
}

void TestStoreSchema::read_only_library_is_refused_data()
{
    QTest::addColumn<ReadOnlyLibrary::How>("how");
    QTest::newRow("immutable file") << ReadOnlyLibrary::How::Immutable;
    QTest::newRow("read-only mount") << ReadOnlyLibrary::How::ReadOnlyMount;
    QTest::newRow("read-only permissions") << ReadOnlyLibrary::How::Permissions;
}

void TestStoreSchema::read_only_library_is_refused()
{
    QFETCH(ReadOnlyLibrary::How, how);
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite3");
    {
        Store first(path);
    }
    // Declared after dir, so its destructor lifts the protection before the directory is removed.
    // It also cleans up when the test is skipped after apply got only halfway.
    ReadOnlyLibrary read_only;
    if (!read_only.apply(how, dir.path(), path))
        QSKIP("this file system or process cannot make the library read-only that way");
    // SQLite falls back to read-only access when it may not write to a file, so the open alone
    // might succeed and the first write fail later. The test requires a refusal at opening that
    // names the path.
    try {
        Store store(path);
        QFAIL("a read-only library was opened");
    } catch (const ValueError& error) {
        QVERIFY2(error.message().contains(path + " is read-only"), qPrintable(error.message()));
    }
}

void TestStoreSchema::path_is_a_plain_file_name_data()
{
    QTest::addColumn<QString>("name");
    // If SQLite read these names as URIs, it would drop the "file:" prefix and take everything
    // after the question mark as options, so the file on disk would have another name.
    QTest::newRow("file: prefix") << "file:notes.sqlite3";
    QTest::newRow("URI parameters") << "file:library.sqlite3?nolock=1";
}

void TestStoreSchema::path_is_a_plain_file_name()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The prefix counts only at the very start of the name, so the test has to use a relative name
    // and move into the directory. An absolute path would hide the case.
    QVERIFY(QDir::setCurrent(dir.path()));
    {
        Store store(name);
        store.create_playlist("Daily");
    }
    // Restored before the comparison, since a failing QCOMPARE returns at once and would leave
    // later tests in a directory that is about to be deleted.
    QDir::setCurrent(previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
}

void TestStoreSchema::text_is_read_back_exactly()
{
    test::TemporaryStore library;
    // QString::fromUtf8 drops a leading byte order mark, so text read back through it would come
    // out changed. The notes consist of the mark alone and must return as that one character, not
    // as empty or absent.
    const QString bom(QChar(0xFEFF));
    const QString name = bom + bom + "Song";
    const QString path = bom + "https://example.org/a";
    const std::optional<Asset> added = library->add_asset(name, path, "url", bom);
    QVERIFY(added);
    QCOMPARE(added->name, name);
    const std::optional<Asset> read = library->get_asset(added->id);
    QCOMPARE(read->name, name);
    QCOMPARE(read->path, path);
    QCOMPARE(read->notes, std::optional(bom));
}

void TestStoreSchema::unstorable_text_is_refused_naming_the_field_data()
{
    QTest::addColumn<int>("operation");
    for (size_t i = 0; i < unstorable_cases().size(); ++i)
        QTest::newRow(unstorable_cases()[i].name) << int(i);
}

void TestStoreSchema::unstorable_text_is_refused_naming_the_field()
{
    QFETCH(int, operation);
    const UnstorableCase& unstorable = unstorable_cases()[size_t(operation)];
    // Each row starts with a fresh library, so the sum at the end can be 0. Assets and playlists
    // are filtered by '?', because some cases first add a valid one; collections and snapshots are
    // counted whole, since no case adds a valid one.
    test::TemporaryStore library;
    // U+D800 is the first half of a surrogate pair. Without its second half it has no UTF-8 form,
    // although a QString can hold it.
    const QString lone_surrogate = QString("Scales ") + QChar(0xD800);
    try {
        unstorable.run(library.store(), lone_surrogate);
        QFAIL("text with a lone surrogate was accepted");
    } catch (const ValueError& error) {
        QVERIFY2(error.message().startsWith(QString(unstorable.field) + " contains"),
                 qPrintable(error.message()));
    }
    // Nothing with the replacement character reached the library.
    QCOMPARE(test::scalar(library.store(),
                          "SELECT (SELECT COUNT(*) FROM assets WHERE name LIKE '%?%' OR notes LIKE "
                          "'%?%') + (SELECT COUNT(*) FROM playlists WHERE name LIKE '%?%' OR "
                          "description LIKE '%?%') + (SELECT COUNT(*) FROM collections) + "
                          "(SELECT COUNT(*) FROM tag_definitions WHERE name LIKE '%?%' OR color "
                          "LIKE '%?%') + (SELECT COUNT(*) FROM window_snapshots)"),
             0);
}

void TestStoreSchema::appending_after_largest_int_is_refused_data()
{
    // The value picks the branch below and is also the word the error message has to contain, so
    // changing it means changing both.
    QTest::addColumn<QString>("owner");
    QTest::newRow("playlist") << "playlist";
    QTest::newRow("collection") << "collection";
    QTest::newRow("tag list") << "tag list";
}

void TestStoreSchema::appending_after_largest_int_is_refused()
{
    QFETCH(QString, owner);
    test::TemporaryStore library;
    Store& store = library.store();
    const qint64 asset = test::insert_link(store, "a");
    const qint64 other = test::insert_link(store, "b");
    // The last entry of each already stands at the largest int.
    std::function<void()> append;
    // Each branch puts one entry at INT_MAX, 2147483647, so the next position would be 2147483648,
    // which no int can hold. The second asset is not in the list yet, so adding it really needs a
    // new position.
    if (owner == "playlist") {
        const qint64 playlist = store.create_playlist("Daily").id;
        test::insert_entry(store, playlist, "asset", asset, INT_MAX);
        // The ids are captured by value because this branch's locals are gone by the time append
        // runs. The store outlives the call and is captured by reference.
        append = [&store, playlist, other] {
            store.add_to_playlist(playlist, {other});
        };
    } else if (owner == "collection") {
        const qint64 collection = store.create_collection("Set", {asset}).id;
        test::execute(store, "UPDATE collection_items SET position = ?", INT_MAX);
        append = [&store, collection, other] {
            store.add_assets_to_collection(collection, {other});
        };
    } else {
        // Moves the seeded tag that is already last, so the other five keep their places and the
        // new tag would have to follow this one.
        test::execute(store,
                      "UPDATE tag_definitions SET display_order = ? WHERE name = 'technique'",
                      INT_MAX);
        append = [&store] {
            store.add_tag_definition("blues");
        };
    }
    const auto rows = [&store] {
        return test::scalar(store, "SELECT (SELECT COUNT(*) FROM playlist_items) + (SELECT "
                                   "COUNT(*) FROM collection_items) + (SELECT COUNT(*) FROM "
                                   "tag_definitions)");
    };
    const qint64 before = rows();
    try {
        append();
        QFAIL("appended past the largest int");
    } catch (const ValueError& error) {
        QVERIFY2(error.message().contains(owner), qPrintable(error.message()));
    }
    // The refusal must come before anything is stored. One total serves all three cases, as each
    // append could add to just one of the counted tables.
    QCOMPARE(rows(), before);
}

KORVANE_TEST_MAIN(TestStoreSchema)
#include "tst_store_schema.moc"
