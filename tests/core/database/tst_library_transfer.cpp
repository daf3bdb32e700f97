// Exporting the library to a file and replacing it with an exported one, against real files.

#include "core/database/library_transfer.h"
#include "core/database/store.h"
#include "core/errors.h"
#include "library_workload.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace korvane;

namespace {

// A file that cannot be opened reads as empty, just like one without bytes, so the refusal tests
// also compare folder listings to notice a file that has gone.
QByteArray bytes_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The check macros return only from this helper, not from its caller. A caller that must not go on
// asks QTest::currentTestFailed() afterwards.
void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Compares libraries by their rows rather than their bytes, so two files laid out differently
// still match. The session and the store are closed again on return.
QStringList content_of(const QString& path)
{
    Store store(path);
    Session session = store.read_session();
    return durability::library_content(session);
}

// A library with `assets` items named after `label`, enough for several pages.
void fill_library(const QString& path, const QString& label, int assets)
{
    // Works on a new or an existing file: init() creates libraries with it, and the round trip
    // adds to one. Forty assets carry 8000 characters of padding alone, more than one 4096-byte
    // page.
    Store store(path);
    for (int i = 0; i < assets; ++i) {
        store.add_asset(QStringLiteral("%1 %2 ").arg(label).arg(i) + QString(200, u'x'),
                        QStringLiteral("https://example.org/%1/%2").arg(label).arg(i));
    }
}

// Hidden files are included so that leftovers show up. Subfolders are not, so "live" does not
// appear in a listing of its parent. Sorting by name lets the result be compared with a fixed
// list.
QStringList listing(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

enum class Source {
    Text,
    Empty,
    Truncated,
    ForeignDatabase,
    OverwrittenPage,
    MissingColumn,
    HotJournal,
    LiveItself,
    LinkToLive,
};

} // namespace

// QtTest calls init() before each test function and each data row, so no case sees files changed
// by another. The live library has a folder of its own, which keeps what import puts beside it
// apart from exports and sources.
class TestLibraryTransfer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void roundTripRestoresExportedLibrary();
    void exportReplacesTargetAtomically();
    void exportRefusesLibraryFiles_data();
    void exportRefusesLibraryFiles();
    void exportFailureLeavesNothingBehind();
    void importRefusesWithoutTouchingLibrary_data();
    void importRefusesWithoutTouchingLibrary();
    void importAcceptsOlderLibraryWithoutMigratedParts();

private:
    // Writes the source file of a refusal case and returns its path.
    QString make_source(Source kind);

    std::unique_ptr<QTemporaryDir> dir_;
    QString live_;
    QString exported_; // a sound library with other content than the live one
};

void TestLibraryTransfer::init()
{
    // Assigning the new folder deletes the one from the previous test with everything in it.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("live")));
    live_ = dir_->filePath(QStringLiteral("live/library.sqlite3"));
    exported_ = dir_->filePath(QStringLiteral("backup.sqlite3"));
    fill_library(exported_, QStringLiteral("exported"), 40);
    fill_library(live_, QStringLiteral("live"), 5);
}

void TestLibraryTransfer::roundTripRestoresExportedLibrary()
{
    const QString target = dir_->filePath(QStringLiteral("round trip.sqlite3"));
    const QStringList before = content_of(live_);
    library_transfer::export_library(live_, target);
    QCOMPARE(content_of(target), before);

    // Makes the live library differ from the export; otherwise the import could do nothing and
    // still pass.
    fill_library(live_, QStringLiteral("added later"), 3);
    const QStringList changed = content_of(live_);
    // Live gets mode 0640 and the export 0606, so the check after the import can tell whose
    // permissions survived. That check's 0x0777 mask drops Qt's separate owner bits and leaves
    // user, group and others.
    QFile::setPermissions(live_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ReadGroup);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther);

    // This store is open while the file under it is replaced. Once closed for good it must refuse
    // the late asset, and the comparisons below would fail if that asset had reached either
    // library.
    Store store(live_);
    const QString kept = library_transfer::import_library(live_, target);
    store.close_for_good();
    QVERIFY_THROWS_EXCEPTION(ValueError, store.add_asset(QStringLiteral("late"),
                                                         QStringLiteral("https://late.example")));

    QCOMPARE(content_of(live_), before);
    QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(live_).absolutePath());
    QVERIFY2(QFileInfo(kept).fileName().startsWith(QStringLiteral("library-before-import-")),
             qPrintable(kept));
    // The replaced library is kept whole, with its first five assets and the three added later.
    QCOMPARE(content_of(kept), changed);
    // Owner, group and others: the live file keeps its own, not the exported file's.
    QCOMPARE(QFile::permissions(live_) & QFileDevice::Permissions(0x0777),
             QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
    // SQLite ties a journal to a database by name alone, so an old one left here could be played
    // back into the imported file.
    QVERIFY(!QFileInfo::exists(live_ + QStringLiteral("-journal")));

    // A second import the same second keeps both earlier libraries.
    const QString kept_again = library_transfer::import_library(live_, exported_);
    QVERIFY(kept_again != kept);
    // The library replaced this time is the result of the first import, hence the content from
    // before the three additions.
    QCOMPARE(content_of(kept_again), before);
    QCOMPARE(content_of(live_), content_of(exported_));
}

void TestLibraryTransfer::exportReplacesTargetAtomically()
{
    const QString target = dir_->filePath(QStringLiteral("out.sqlite3"));
    write_bytes(target, "an older file in the way");
    library_transfer::export_library(live_, target);
    QCOMPARE(content_of(target), content_of(live_));
    // The exact listing also shows that no temporary file stays beside the target.
    QCOMPARE(listing(dir_->path()),
             (QStringList{QStringLiteral("backup.sqlite3"), QStringLiteral("out.sqlite3")}));
}

void TestLibraryTransfer::exportRefusesLibraryFiles_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("the library") << QString();
    QTest::newRow("its journal") << QStringLiteral("-journal");
    QTest::newRow("its log") << QStringLiteral("-wal");
}

void TestLibraryTransfer::exportRefusesLibraryFiles()
{
    QFETCH(QString, suffix);
    // Bytes are compared here, not rows, so even a rewrite that keeps the same content counts as a
    // change.
    const QByteArray before = bytes_of(live_);
    // Reached through another spelling of the same folder.
    const QString target = dir_->filePath(QStringLiteral("live/../live/library.sqlite3")) + suffix;
    QVERIFY_THROWS_EXCEPTION(ValueError, library_transfer::export_library(live_, target));
    QCOMPARE(bytes_of(live_), before);
    // For the journal and log rows this also fails if the refused export created the target.
    QCOMPARE(listing(QFileInfo(live_).absolutePath()),
             QStringList{QStringLiteral("library.sqlite3")});
}

void TestLibraryTransfer::exportFailureLeavesNothingBehind()
{
    const QString missing_folder = dir_->filePath(QStringLiteral("gone/out.sqlite3"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             library_transfer::export_library(live_, missing_folder));

    // A directory in the way of the rename.
    const QString blocked = dir_->filePath(QStringLiteral("blocked"));
    // The inner folder makes "blocked" a non-empty directory, which neither a rename nor a plain
    // directory removal can clear away.
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("blocked/inner")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, library_transfer::export_library(live_, blocked));
    QCOMPARE(listing(dir_->path()), QStringList{QStringLiteral("backup.sqlite3")});
}

QString TestLibraryTransfer::make_source(Source kind)
{
    const QString path = dir_->filePath(QStringLiteral("source.sqlite3"));
    switch (kind) {
    case Source::Text:
        write_bytes(path, "name,path\nscales,/music/scales.pdf\n");
        return path;
    case Source::Empty:
        write_bytes(path, QByteArray());
        return path;
    case Source::Truncated: {
        QByteArray bytes = bytes_of(exported_);
        // The first half keeps the SQLite header, so a look at the opening bytes alone would not
        // reveal the damage.
        write_bytes(path, bytes.left(bytes.size() / 2));
        return path;
    }
    case Source::ForeignDatabase: {
        SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
        other.exec("INSERT INTO notes (body) VALUES ('not a library')");
        return path;
    }
    case Source::OverwrittenPage: {
        QByteArray bytes = bytes_of(exported_);
        constexpr int PAGE = 4096;
        // Picks the last page but one, counting from 0: a file of 20 pages gives 18, so bytes
        // 73728 to 77823 are overwritten. The size and the header page stay as they were, and only
        // reading further in finds the damage.
        const qsizetype page = bytes.size() / PAGE - 2;
        bytes.replace(page * PAGE, PAGE, QByteArray(PAGE, '\xAB'));
        write_bytes(path, bytes);
        return path;
    }
    case Source::MissingColumn: {
        QFile::copy(exported_, path);
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        // The file remains a sound SQLite database, so the refusal has to come from looking at its
        // columns.
        db.exec("ALTER TABLE collections DROP COLUMN timer_mode");
        return path;
    }
    case Source::HotJournal: {
        // The database itself is an intact copy. Only the 512-byte journal beside it, 8 bytes of
        // magic number and 504 zeros, makes it unacceptable.
        QFile::copy(exported_, path);
        // The magic number of a journal whose header was synced: SQLite must play it back.
        write_bytes(path + QStringLiteral("-journal"),
                    QByteArray::fromHex("d9d505f920a163d7") + QByteArray(504, '\0'));
        return path;
    }
    case Source::LiveItself:
        return live_;
    case Source::LinkToLive:
        // The path differs from the live one but opens the same file, so comparing path strings
        // would not catch it.
        QFile::link(live_, path);
        return path;
    }
    return path;
}

void TestLibraryTransfer::importRefusesWithoutTouchingLibrary_data()
{
    QTest::addColumn<Source>("kind");
    QTest::newRow("text file") << Source::Text;
    QTest::newRow("empty file") << Source::Empty;
    QTest::newRow("truncated library") << Source::Truncated;
    QTest::newRow("another program's database") << Source::ForeignDatabase;
    QTest::newRow("page overwritten") << Source::OverwrittenPage;
    QTest::newRow("library missing a column") << Source::MissingColumn;
    QTest::newRow("beside a hot journal") << Source::HotJournal;
    QTest::newRow("the live library") << Source::LiveItself;
    QTest::newRow("a link to the live library") << Source::LinkToLive;
}

void TestLibraryTransfer::importRefusesWithoutTouchingLibrary()
{
    QFETCH(Source, kind);
    const QString source = make_source(kind);
    // A failed check inside make_source() ends only the helper that made it, so the test has to
    // stop here itself.
    if (QTest::currentTestFailed())
        return;
    // Taken after make_source(), so the prepared source and its journal count as the starting
    // state. The journal must still be there after the refusal.
    const QByteArray live_before = bytes_of(live_);
    const QByteArray source_before = bytes_of(source);
    const QStringList live_files = listing(QFileInfo(live_).absolutePath());
    const QStringList source_files = listing(dir_->path());

    QVERIFY_THROWS_EXCEPTION(ValueError, library_transfer::import_library(live_, source));

    QCOMPARE(bytes_of(live_), live_before);
    // A successful import leaves the earlier library in this folder; a refused one may not add
    // even that.
    QCOMPARE(listing(QFileInfo(live_).absolutePath()), live_files);
    QCOMPARE(bytes_of(source), source_before);
    QCOMPARE(listing(dir_->path()), source_files);
}

void TestLibraryTransfer::importAcceptsOlderLibraryWithoutMigratedParts()
{
    // A library from before playlists had an order and before tag definitions existed.
    const QString older = dir_->filePath(QStringLiteral("older.sqlite3"));
    QVERIFY(QFile::copy(exported_, older));
    {
        SQLite::Database db(older.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("ALTER TABLE playlists DROP COLUMN sort_order");
        db.exec("DROP TABLE tag_definitions");
        // Rebuilds the file without the pages freed by the dropped table. The enclosing block then
        // closes the connection before the import reads the file.
        db.exec("VACUUM");
    }
    // Assets are numbered from 0, so 39 is the last of the forty. The live library's own names
    // start with "live", so a match after the import can only come from the older file.
    const QStringList assets_before = content_of(exported_).filter(QStringLiteral("exported 39"));
    library_transfer::import_library(live_, older);
    QCOMPARE(content_of(live_).filter(QStringLiteral("exported 39")), assets_before);
}

KORVANE_TEST_MAIN(TestLibraryTransfer)

#include "tst_library_transfer.moc"
