// The practice window's entry table: cells, tooltips and the effects of editing minutes and tempo.

#include "core/practice/effective_settings.h"
#include "ui/models/standard_icons.h"
#include "ui/practice/practice_model_owner.h"
#include "ui/practice/practice_playlist_model.h"

#include "support/library_fixture.h"
#include "support/widget_test_main.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

// Stands in for the practice window: its Duration control clamps and, when its value changes,
// stores that value for the selected entry, as the window's control does.
class FakePracticeWindow : public PracticeModelOwner {
public:
    explicit FakePracticeWindow(Store& store)
        : store_(store)
    {
    }

    std::optional<qint64> current_entry_id() const override { return current; }
    void set_duration_control(int minutes) override
    {
        const int clamped = std::clamp(minutes, DURATION_CONTROL_MIN, DURATION_CONTROL_MAX);
        if (clamped == duration)
            return;
        duration = clamped;
        if (current)
            store_.update_playlist_item_time(*current, duration);
    }
    void set_bpm_control(int value) override
    {
        bpm = std::clamp(value, BPM_CONTROL_MIN, BPM_CONTROL_MAX);
    }
    void update_total_time() override { ++total_updates; }
    void show_warning(const QString& title, const QString& text) override
    {
        warnings << title + u'|' + text;
    }

    std::optional<qint64> current;
    int duration = 30;
    int bpm = 120;
    int total_updates = 0;
    QStringList warnings;

private:
    Store& store_;
};

// "Daily": Score, Set (collection of Score and Etude), Etude, Score, an entry whose asset is gone.
// "Weekly" and the archived "Old" each hold Score once more.
struct PracticeLibrary {
    TemporaryStore db;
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
        store.update_metronome_everywhere(score.id, 72, "eighth");
        daily = store.create_playlist("Daily").id;
        store.add_to_playlist(daily, {score.id});
        store.add_to_playlist(daily, {set.id}, "collection");
        store.add_to_playlist(daily, {etude.id, score.id, etude.id + 1000});
        weekly = store.create_playlist("Weekly").id;
        store.add_to_playlist(weekly, {score.id});
        old = store.create_playlist("Old").id;
        store.add_to_playlist(old, {score.id});
        store.archive_playlist(old);
    }

    std::vector<PlaylistItem> entries_of(const QString& type, qint64 id)
    {
        std::vector<PlaylistItem> found;
        for (const qint64 playlist : {daily, weekly, old}) {
            for (const PlaylistItem& entry : db->playlist_items(playlist)) {
                if (entry.item_type == type && entry.item_id == id)
                    found.push_back(entry);
            }
        }
        return found;
    }
};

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
    FakePracticeWindow window(library.db.store());
    PracticePlaylistModel model(library.db.store(), &window);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.refresh(); // no playlist yet
    QCOMPARE(model.rowCount(), 0);

    model.set_playlist(library.daily);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Time"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("BPM"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

    QCOMPARE(column_texts(model, 0), (QStringList{"Score", "Set", "Etude", "Score", "(Unknown)"}));
    QCOMPARE(column_texts(model, 1, Qt::EditRole), (QStringList{"10", "10", "10", "10", "10"}));
    QCOMPARE(column_texts(model, 2), (QStringList{"72", "60", "60", "72", "60"}));
    QCOMPARE(model.index(3, 2).data(Qt::UserRole).toLongLong(), model.item_at(3)->id);

    QCOMPARE(icon_image(model.index(0, 0).data(Qt::DecorationRole)),
             icon_image(standard_icons::file()));
    QCOMPARE(icon_image(model.index(1, 0).data(Qt::DecorationRole)),
             icon_image(standard_icons::folder()));
    QCOMPARE(icon_image(model.index(4, 0).data(Qt::DecorationRole)),
             icon_image(standard_icons::file()));

    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QVERIFY(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 2)).testFlag(Qt::ItemIsEditable));
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

    model.set_playlist(std::nullopt);
    QCOMPARE(model.rowCount(), 0);
}

void TestPracticePlaylistModel::tooltips()
{
    PracticeLibrary library;
    const Collection empty = library.db->create_collection("Empty", {});
    library.db->add_to_playlist(library.daily, {empty.id}, "collection");
    FakePracticeWindow window(library.db.store());
    PracticePlaylistModel model(library.db.store(), &window);
    model.set_playlist(library.daily);

    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Type: .pdf\nPath: /library/Score.pdf"));
    QCOMPARE(model.index(2, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Type: URL\nPath: https://example.org/Etude"));
    QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Score\n  /library/Score.pdf\n\nEtude\n  https://example.org/Etude"));
    QCOMPARE(model.index(5, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("(no files)"));
    QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());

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
    QTest::newRow("fraction for minutes") << 1 << QVariant("2.5") << edit << input << false;
    QTest::newRow("nothing for tempo") << 2 << QVariant("") << edit << input << false;
    QTest::newRow("fraction for tempo") << 2 << QVariant("90.5") << edit << input << false;
    QTest::newRow("no minutes") << 1 << QVariant("0") << edit << time << false;
    QTest::newRow("negative minutes") << 1 << QVariant("-5") << edit << time << false;
    QTest::newRow("181 minutes") << 1 << QVariant("181") << edit << time << false;
    QTest::newRow("tempo 19") << 2 << QVariant("19") << edit << bpm << false;
    QTest::newRow("tempo 301") << 2 << QVariant("301") << edit << bpm << false;
    QTest::newRow("name column") << 0 << QVariant("New name") << edit << QString() << false;
    QTest::newRow("display role") << 1 << QVariant("20") << int(Qt::DisplayRole) << QString()
                                  << false;
    // A store that cannot write (another program holds the lock, the disk fails): reported to
    // the window, never thrown through Qt.
    const QString failure = "|Could not save the change:\ndisk I/O error";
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
    FakePracticeWindow window(library.db.store());
    window.current = library.db->playlist_items(library.daily).front().id;
    PracticePlaylistModel model(library.db.store(), &window);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.set_playlist(library.daily);
    if (store_fails) {
        for (const char* table : {"playlist_items", "assets", "collections"}) {
            execute_sql(library.db.store(),
                        std::string("CREATE TRIGGER fail_") + table + " BEFORE UPDATE ON " + table +
                            " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        }
    }
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    QVERIFY(!model.setData(model.index(0, column), value, role));
    QCOMPARE(window.warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(changed.count(), 0);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(window.total_updates, 0);
    QCOMPARE(window.duration, 30);
    QCOMPARE(window.bpm, 120);
    const PlaylistItem stored = *library.db->get_playlist_item_by_id(*window.current);
    QCOMPARE(stored.settings.practice_time, std::optional<int>(10));
    QCOMPARE(stored.settings.bpm, std::optional<int>(72));
    QCOMPARE(library.db->get_asset(library.score.id)->settings.bpm, std::optional<int>(72));
}

void TestPracticePlaylistModel::minutes_edit_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("duration_control");

    QTest::newRow("another entry keeps 150") << false << "150" << 150 << 30;
    QTest::newRow("the selected entry ends at the control's 120") << true << "150" << 120 << 120;
    QTest::newRow("selected within the control's range") << true << "45" << 45 << 45;
    QTest::newRow("lowest") << false << "1" << 1 << 30;
    QTest::newRow("highest, blanks around") << false << " 180 " << 180 << 30;
}

void TestPracticePlaylistModel::minutes_edit()
{
    QFETCH(bool, selected);
    QFETCH(QString, text);
    QFETCH(int, stored);
    QFETCH(int, duration_control);

    PracticeLibrary library;
    FakePracticeWindow window(library.db.store());
    PracticePlaylistModel model(library.db.store(), &window);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.set_playlist(library.daily);
    const qint64 entry_id = model.item_at(0)->id;
    window.current = selected ? entry_id : model.item_at(2)->id;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QVERIFY(model.setData(model.index(0, 1), text, Qt::EditRole));
    QCOMPARE(library.db->get_playlist_item(entry_id)->settings.practice_time,
             std::optional<int>(stored));
    QCOMPARE(window.duration, duration_control);
    QCOMPARE(window.total_updates, 1);
    QVERIFY(window.warnings.isEmpty());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.front().at(0).toModelIndex(), model.index(0, 1));
    if (!selected)
        QCOMPARE(model.index(0, 1).data().toString(), QString::number(stored));

    // Only this entry: the other entry of the same asset and the asset itself keep theirs.
    QCOMPARE(library.db->get_playlist_item(model.item_at(3)->id)->settings.practice_time,
             std::optional<int>(10));
    QCOMPARE(library.db->get_asset(library.score.id)->settings.practice_time,
             std::optional<int>(10));
}

void TestPracticePlaylistModel::tempo_edit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("bpm");
    QTest::addColumn<int>("bpm_control");

    QTest::newRow("asset entry, selected") << 0 << true << 90 << 90;
    QTest::newRow("asset entry, selected, beyond the control") << 3 << true << 250 << 208;
    QTest::newRow("asset entry, not selected") << 0 << false << 90 << 120;
    QTest::newRow("collection entry") << 1 << true << 100 << 100;
    QTest::newRow("lowest the cell takes") << 2 << true << 20 << 40;
}

void TestPracticePlaylistModel::tempo_edit()
{
    QFETCH(int, row);
    QFETCH(bool, selected);
    QFETCH(int, bpm);
    QFETCH(int, bpm_control);

    PracticeLibrary library;
    FakePracticeWindow window(library.db.store());
    PracticePlaylistModel model(library.db.store(), &window);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.set_playlist(library.daily);
    const PlaylistItem edited = *model.item_at(row);
    window.current = selected ? edited.id : model.item_at(4)->id;

    QVERIFY(model.setData(model.index(row, 2), QString::number(bpm), Qt::EditRole));
    QCOMPARE(window.bpm, bpm_control);
    QVERIFY(window.warnings.isEmpty());

    // Every entry of the same asset or collection, in every playlist, archived ones included,
    // and the asset's or collection's own tempo; the subdivision stays.
    const std::vector<PlaylistItem> same = library.entries_of(edited.item_type, edited.item_id);
    QVERIFY(same.size() >= 1);
    for (const PlaylistItem& entry : same) {
        QCOMPARE(entry.settings.bpm, std::optional<int>(bpm));
        QCOMPARE(entry.settings.subdivision, edited.settings.subdivision);
    }
    const std::optional<int> own_tempo =
        edited.item_type == "asset" ? library.db->get_asset(edited.item_id)->settings.bpm
                                    : library.db->get_collection(edited.item_id)->settings.bpm;
    QCOMPARE(own_tempo, std::optional<int>(bpm));

    // The table shows it on every row of that source at once; the others keep theirs.
    for (int other = 0; other < model.rowCount(); ++other) {
        const PlaylistItem entry = *model.item_at(other);
        const bool same_source =
            entry.item_type == edited.item_type && entry.item_id == edited.item_id;
        const int before = other == 0 || other == 3 ? 72 : 60;
        QCOMPARE(model.index(other, 2).data().toString(),
                 QString::number(same_source ? bpm : before));
    }
}

KORVANE_WIDGET_TEST_MAIN(TestPracticePlaylistModel)
#include "tst_practice_playlist_model.moc"
