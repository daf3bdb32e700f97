// The practice window's entry table over a practice session: cells, tooltips and the effects of
// editing minutes and tempo.

#include "audio/fake_audio_output.h"
#include "core/practice/effective_settings.h"
#include "practice/practice_session.h"
#include "ui/models/standard_icons.h"
#include "ui/practice/practice_playlist_model.h"
#include "window_management/window_manager_factory.h"

#include "support/library_fixture.h"
#include "support/simulated_system.h"
#include "support/simulated_ticks.h"
#include "support/simulated_time.h"
#include "support/widget_test_main.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace korvane;
using namespace korvane::test;

namespace {

// "Daily": Score, Set (collection of Score and Etude), Etude, Score, an entry whose asset is gone.
// "Weekly" and the archived "Old" each hold Score once more.
struct PracticeLibrary {
    TemporaryStore db;
    // These objects are copies taken at creation. The constructor and the tests change the store
    // afterwards, so current settings have to be read from the store again.
    Asset score;
    Asset etude;
    Collection set;
    qint64 daily = 0;
    qint64 weekly = 0;
    qint64 old = 0;

    PracticeLibrary()
    {
        Store& store = db.store();
        score = add_file(store, "Score");
        etude = add_link(store, "Etude");
        set = store.create_collection("Set", {score.id, etude.id});
        // Set before the playlists are filled, so that every Score entry has 72 and eighth from
        // the start. The other entries show 60, which lets the tests tell an edited source from an
        // untouched one.
        store.update_metronome_everywhere(score.id, 72, "eighth");
        daily = store.create_playlist("Daily").id;
        store.add_to_playlist(daily, {score.id});
        store.add_to_playlist(daily, {set.id}, "collection");
        // These become rows 2, 3 and 4. The last id belongs to no asset, so row 4 is listed as
        // "(Unknown)".
        store.add_to_playlist(daily, {etude.id, score.id, etude.id + 1000});
        weekly = store.create_playlist("Weekly").id;
        store.add_to_playlist(weekly, {score.id});
        old = store.create_playlist("Old").id;
        store.add_to_playlist(old, {score.id});
        // Archived only after its entry was added, so the entry exists but lies in a playlist that
        // is no longer active. tempo_edit relies on it to show that archived entries are updated
        // too.
        store.archive_playlist(old);
    }

    // Rows before the session that shows them, so that it is built over the whole library.
    std::vector<PlaylistItem> entries_of(const QString& type, qint64 id)
    {
        std::vector<PlaylistItem> found;
        for (const qint64 playlist : {daily, weekly, old}) {
            for (const PlaylistItem& entry : db->playlist_items(playlist)) {
                // Type and id must both match: assets and collections are numbered separately, so
                // an asset and a collection can have the same id.
                if (entry.item_type == type && entry.item_id == id)
                    found.push_back(entry);
            }
        }
        return found;
    }
};

// A practice session over the library, silent and on simulated time, with its table and what
// the table reports.
struct Practice {
    explicit Practice(PracticeLibrary& library)
        : session(library.db.store(), *window_manager, services())
        , model(session)
        , warnings(&model, &PracticePlaylistModel::warning)
    {
    }

    // Called from the constructor's initialiser list while the object is only partly built. It may
    // use only members declared before session. The clock and alarm are lent as raw pointers and
    // stay owned by this struct, while the metronome engine is handed over.
    PracticeSessionServices services()
    {
        PracticeSessionServices made;
        made.clock = &clock;
        made.metronome =
            std::make_unique<MetronomeEngine>(44100, 4, std::make_unique<FakeAudioOutput>(audio));
        made.alarm = &alarm;
        return made;
    }

    // Joins title and message with a bar, the form used in the refused_edits table. One comparison
    // then checks the number of warnings, their order and both texts.
    QStringList warning_texts() const
    {
        QStringList texts;
        for (const QList<QVariant>& shown : warnings)
            texts << shown.at(0).toString() + u'|' + shown.at(1).toString();
        return texts;
    }

    // The order of these members matters, since C++ initialises them as declared, whatever the
    // constructor's list says. The clock, window manager, audio state and alarm must exist before
    // session, which is built from them, and model needs session. Destruction runs backwards, so
    // session goes before the things it points to.
    SimulatedSystem system{Platform::Other};
    SimulatedClock clock;
    SimulatedWaiter waiter{clock};
    std::unique_ptr<WindowManager> window_manager = make_window_manager({system, clock, waiter});
    FakeAudioOutput::State audio;
    CountingAlarm alarm;
    PracticeSession session;
    PracticePlaylistModel model;
    // Declared last because it connects to model, which must already exist.
    QSignalSpy warnings;
};

// Compares icons by their rendered pixels, as two QIcon objects cannot be compared directly.
QImage icon_image(const QVariant& icon)
{
    return icon.value<QIcon>().pixmap(16, 16).toImage();
}

} // namespace

class TestPracticePlaylistModel : public QObject {
    Q_OBJECT

private slots:
    void cells_and_flags();
    void tooltips();
    void refused_edits_data();
    void refused_edits();
    void minutes_edit_data();
    void minutes_edit();
    void tempo_edit_data();
    void tempo_edit();
};

void TestPracticePlaylistModel::cells_and_flags()
{
    PracticeLibrary library;
    Practice practice(library);
    PracticePlaylistModel& model = practice.model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    practice.session.reload_playlist(); // no playlist yet
    QCOMPARE(model.rowCount(), 0);

    practice.session.load_playlist(library.daily);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Time"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("BPM"));
    // The vertical header offers no row labels, so a view has no number to show beside an entry.
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

    QCOMPARE(column_texts(model, 0), (QStringList{"Score", "Set", "Etude", "Score", "(Unknown)"}));
    QCOMPARE(column_texts(model, 1, Qt::EditRole), (QStringList{"10", "10", "10", "10", "10"}));
    QCOMPARE(column_texts(model, 2), (QStringList{"72", "60", "60", "72", "60"}));
    // The hidden role carries the entry's id, here read from the tempo column. Row 3 is the second
    // Score, so finding it again by asset would give row 0; only the entry id tells the two apart.
    QCOMPARE(model.index(3, 2).data(Qt::UserRole).toLongLong(), model.item_at(3)->id);
    QCOMPARE(model.row_of(model.item_at(3)->id), std::optional<int>(3));

    QCOMPARE(icon_image(model.index(0, 0).data(Qt::DecorationRole)),
             icon_image(standard_icons::file()));
    QCOMPARE(icon_image(model.index(1, 0).data(Qt::DecorationRole)),
             icon_image(standard_icons::folder()));
    QCOMPARE(icon_image(model.index(4, 0).data(Qt::DecorationRole)),
             icon_image(standard_icons::file()));

    // The comparison is exact: the name cell may be selected but not edited, dragged or dropped
    // on.
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QVERIFY(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 2)).testFlag(Qt::ItemIsEditable));
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

    // Archived in the library window meanwhile: none of its entries stays listed.
    library.db->archive_playlist(library.daily);
    practice.session.reload_playlist();
    // Row count 0 means that the reload dropped the rows of the playlist on show, not just that
    // the playlist is missing from a list elsewhere.
    QCOMPARE(model.rowCount(), 0);
}

void TestPracticePlaylistModel::tooltips()
{
    PracticeLibrary library;
    // Added before the session is built and appended behind the five entries of the fixture, so it
    // is shown as row 5.
    const Collection empty = library.db->create_collection("Empty", {});
    library.db->add_to_playlist(library.daily, {empty.id}, "collection");
    Practice practice(library);
    PracticePlaylistModel& model = practice.model;
    practice.session.load_playlist(library.daily);

    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Type: .pdf\nPath: /library/Score.pdf"));
    QCOMPARE(model.index(2, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Type: URL\nPath: https://example.org/Etude"));
    // A collection lists each member's name with its path or address indented below, and a blank
    // line between members.
    QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Score\n  /library/Score.pdf\n\nEtude\n  https://example.org/Etude"));
    QCOMPARE(model.index(5, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("(no files)"));
    QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());

    // Renaming the table makes the member query fail while the other tables stay readable. The
    // tooltip then falls back to the collection's name instead of throwing. Row 1 already gave its
    // full tooltip above, so the new text also shows that the members are read on each request and
    // not cached.
    execute_sql(library.db.store(), "ALTER TABLE collection_items RENAME TO members_away");
    QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Collection: Set"));
}

void TestPracticePlaylistModel::refused_edits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("warning"); // empty: refused without a box
    QTest::addColumn<bool>("store_fails");

    const int edit = Qt::EditRole;
    const QString input = "Invalid Input|Please enter a valid number.";
    const QString time = "Invalid Time|Time must be between 1 and 180 minutes.";
    const QString bpm = "Invalid BPM|BPM must be between 20 and 300.";
    QTest::newRow("letters for minutes") << 1 << QVariant("abc") << edit << input << false;
    // A fraction is refused as no valid number; it is neither rounded nor cut to 2.
    QTest::newRow("fraction for minutes") << 1 << QVariant("2.5") << edit << input << false;
    QTest::newRow("nothing for tempo") << 2 << QVariant("") << edit << input << false;
    QTest::newRow("fraction for tempo") << 2 << QVariant("90.5") << edit << input << false;
    // The range rows sit close to the limits: 0 and 181 are just outside 1 to 180, and 19 and 301
    // are just outside 20 to 300. The accepted ends are covered by minutes_edit and, for the
    // lowest tempo, by tempo_edit.
    QTest::newRow("no minutes") << 1 << QVariant("0") << edit << time << false;
    QTest::newRow("negative minutes") << 1 << QVariant("-5") << edit << time << false;
    QTest::newRow("181 minutes") << 1 << QVariant("181") << edit << time << false;
    QTest::newRow("tempo 19") << 2 << QVariant("19") << edit << bpm << false;
    QTest::newRow("tempo 301") << 2 << QVariant("301") << edit << bpm << false;
    // The name cell is not editable, so the model turns the edit down without bothering the user
    // with a message.
    QTest::newRow("name column") << 0 << QVariant("New name") << edit << QString() << false;
    // The value 20 would be accepted under the edit role, so it is the role alone that causes the
    // refusal here.
    QTest::newRow("display role") << 1 << QVariant("20") << int(Qt::DisplayRole) << QString()
                                  << false;
    // A store that cannot write (another program holds the lock, the disk fails): reported to
    // the window, never thrown through Qt.
    const QString failure = "|Could not save the change:\ndisk I/O error";
    // The values of the two failing cases are within range, so validation passes and the warning
    // has to come from the write itself.
    QTest::newRow("minutes not saved")
        << 1 << QVariant("20") << edit << "Error Saving Time" + failure << true;
    QTest::newRow("tempo not saved")
        << 2 << QVariant("90") << edit << "Error Saving BPM" + failure << true;
}

void TestPracticePlaylistModel::refused_edits()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(int, role);
    QFETCH(QString, warning);
    QFETCH(bool, store_fails);

    PracticeLibrary library;
    Practice practice(library);
    PracticePlaylistModel& model = practice.model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    practice.session.load_playlist(library.daily);
    // The edit goes to row 0, which is also the current entry after loading. A change that leaked
    // through despite the refusal would therefore reach the session's minutes or metronome, which
    // are checked below.
    const qint64 current = *practice.session.current_entry_id();
    QCOMPARE(current, model.item_at(0)->id);
    // Installed after loading, so that the fixture's own writes still succeed. Each trigger aborts
    // an UPDATE on its table, which SQLite reports with the given text, and that text is the last
    // line of the expected warning. Reading stays possible, so the checks at the end can still
    // query the store.
    if (store_fails) {
        for (const char* table : {"playlist_items", "assets", "collections"}) {
            execute_sql(library.db.store(),
                        std::string("CREATE TRIGGER fail_") + table + " BEFORE UPDATE ON " + table +
                            " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        }
    }
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy run_settings(&practice.session, &PracticeSession::run_settings_changed);

    QVERIFY(!model.setData(model.index(0, column), value, role));
    QCOMPARE(practice.warning_texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
    // A refused edit must not announce anything. A signal sent before the write succeeded would
    // make a view or the session show a value that was never stored.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(run_settings.count(), 0);
    QCOMPARE(practice.session.minutes(), 10);
    QCOMPARE(practice.session.metronome().bpm(), 72);
    // The unchanged values are checked in the session's copy of the entry, in the stored entry and
    // in the asset, as a tempo edit writes to more than one of them.
    QCOMPARE(practice.session.current_entry()->settings.practice_time, std::optional<int>(10));
    const PlaylistItem stored = *library.db->get_playlist_item_by_id(current);
    QCOMPARE(stored.settings.practice_time, std::optional<int>(10));
    QCOMPARE(stored.settings.bpm, std::optional<int>(72));
    QCOMPARE(library.db->get_asset(library.score.id)->settings.bpm, std::optional<int>(72));
}

void TestPracticePlaylistModel::minutes_edit_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("next_run_minutes");

    // Row 2 is selected instead, so the stored 150 must not reach the next run, which keeps that
    // entry's 10 minutes.
    QTest::newRow("another entry") << false << "150" << 150 << 10;
    // One range: the next run counts what the cell stored.
    QTest::newRow("the selected entry, past two hours") << true << "150" << 150 << 150;
    QTest::newRow("the selected entry") << true << "45" << 45 << 45;
    QTest::newRow("lowest") << false << "1" << 1 << 10;
    // Blanks around the number are ignored, and 180 itself is still within the range.
    QTest::newRow("highest, blanks around") << true << " 180 " << 180 << 180;
}

void TestPracticePlaylistModel::minutes_edit()
{
    QFETCH(bool, selected);
    QFETCH(QString, text);
    QFETCH(int, stored);
    QFETCH(int, next_run_minutes);

    PracticeLibrary library;
    Practice practice(library);
    PracticePlaylistModel& model = practice.model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    practice.session.load_playlist(library.daily);
    const qint64 entry_id = model.item_at(0)->id;
    // Selecting comes before the spies are created, so the signals counted below come from the
    // edit alone.
    QVERIFY(practice.session.select_entry(selected ? entry_id : model.item_at(2)->id));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    QVERIFY(model.setData(model.index(0, 1), text, Qt::EditRole));
    QCOMPARE(library.db->get_playlist_item(entry_id)->settings.practice_time,
             std::optional<int>(stored));
    QCOMPARE(practice.session.minutes(), next_run_minutes);
    QVERIFY(practice.warning_texts().isEmpty());
    QCOMPARE(resets.count(), 0);
    // Exactly one signal, limited to row 0. Row 3 shows the same asset, but minutes belong to a
    // single entry, so it must not be reported as changed.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.front().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.front().at(1).toModelIndex().row(), 0);
    QCOMPARE(model.index(0, 1).data().toString(), QString::number(stored));
    if (selected)
        QCOMPARE(practice.session.current_entry()->settings.practice_time,
                 std::optional<int>(stored));

    // Only this entry: the other entry of the same asset and the asset itself keep theirs.
    QCOMPARE(library.db->get_playlist_item(model.item_at(3)->id)->settings.practice_time,
             std::optional<int>(10));
    QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("10"));
    QCOMPARE(library.db->get_asset(library.score.id)->settings.practice_time,
             std::optional<int>(10));
}

void TestPracticePlaylistModel::tempo_edit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("bpm");
    QTest::addColumn<int>("heard"); // what the session's metronome plays after

    QTest::newRow("asset entry, selected") << 0 << true << 90 << 90;
    // Row 3 is the second Score entry, so the check of all rows must find 250 on row 0 as well.
    QTest::newRow("asset entry, selected, beyond the control") << 3 << true << 250 << 250;
    // Row 4 is selected in this case, and its tempo of 60 goes on sounding although row 0 now
    // stores 90.
    QTest::newRow("asset entry, not selected") << 0 << false << 90 << 60;
    // Changes the collection's tempo only. Score and Etude are its members, yet their own rows
    // have to keep 72 and 60.
    QTest::newRow("collection entry") << 1 << true << 100 << 100;
    QTest::newRow("lowest the cell takes") << 2 << true << 20 << 20;
}

void TestPracticePlaylistModel::tempo_edit()
{
    QFETCH(int, row);
    QFETCH(bool, selected);
    QFETCH(int, bpm);
    QFETCH(int, heard);

    PracticeLibrary library;
    Practice practice(library);
    PracticePlaylistModel& model = practice.model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    practice.session.load_playlist(library.daily);
    // A copy taken before the edit. It keeps the old subdivision for the comparison below, and it
    // stays valid whatever the model does to its rows.
    const PlaylistItem edited = *model.item_at(row);
    // Row 4 refers to the missing asset, a source that no case edits, so the metronome must not
    // follow the change when that row is selected.
    QVERIFY(practice.session.select_entry(selected ? edited.id : model.item_at(4)->id));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QVERIFY(model.setData(model.index(row, 2), QString::number(bpm), Qt::EditRole));
    QCOMPARE(practice.session.metronome().bpm(), heard);
    QVERIFY(practice.warning_texts().isEmpty());
    // In place: a view keeps its selection and scroll position.
    QCOMPARE(resets.count(), 0);
    // The number of signals is left open, because the edit can touch several rows and the model
    // may report them together or one by one.
    QVERIFY(!changed.isEmpty());

    // Every entry of the same asset or collection, in every playlist, archived ones included,
    // and the asset's or collection's own tempo; the subdivision stays.
    const std::vector<PlaylistItem> same = library.entries_of(edited.item_type, edited.item_id);
    // Without this check an empty result would let the loop below pass without testing anything.
    // Editing row 0 or 3 finds four entries: two in Daily and one each in Weekly and Old.
    QVERIFY(same.size() >= 1);
    for (const PlaylistItem& entry : same) {
        QCOMPARE(entry.settings.bpm, std::optional<int>(bpm));
        QCOMPARE(entry.settings.subdivision, edited.settings.subdivision);
    }
    // The source's own setting is kept in a different table for assets and collections, so the
    // lookup has to follow the entry's type.
    const std::optional<int> own_tempo =
        edited.item_type == "asset" ? library.db->get_asset(edited.item_id)->settings.bpm
                                    : library.db->get_collection(edited.item_id)->settings.bpm;
    QCOMPARE(own_tempo, std::optional<int>(bpm));

    // The table shows it on every row of that source at once; the others keep theirs.
    for (int other = 0; other < model.rowCount(); ++other) {
        const PlaylistItem entry = *model.item_at(other);
        const bool same_source =
            entry.item_type == edited.item_type && entry.item_id == edited.item_id;
        // Rows 0 and 3 are the two Score entries, which start at 72; the others start at 60.
        // Setting 90 on row 0 should therefore give 90, 60, 60, 90, 60 down the column.
        const int before = other == 0 || other == 3 ? 72 : 60;
        QCOMPARE(model.index(other, 2).data().toString(),
                 QString::number(same_source ? bpm : before));
    }
}

KORVANE_WIDGET_TEST_MAIN(TestPracticePlaylistModel)
#include "tst_practice_playlist_model.moc"
