// Saving the tag manager's rows: renames in any order, refusals, deletions and new tags.

#include "core/database/tag_edits.h"
#include "support/test_environment.h"

using namespace korvane;
using tag_edits::TagRow;

namespace {

// The names come in the store's display order, so comparing them checks the saved positions as
// well as the spelling.
QStringList stored_names(Store& store)
{
    QStringList names;
    for (const TagDefinition& tag : store.list_tag_definitions())
        names << tag.name;
    return names;
}

// The rows of the seeded vocabulary with each "old=new" applied and new names appended.
std::vector<TagRow> edited_rows(Store& store, const QStringList& renames, const QStringList& added)
{
    std::vector<TagRow> rows = tag_edits::load_rows(store);
    for (const QString& rename : renames) {
        // The part before the first "=" is the old name, everything after it the new one:
        // "song=songs" gives song and songs.
        const QString from = rename.section(u'=', 0, 0);
        for (TagRow& row : rows) {
            // Matching the original name keeps the edits independent of each other. With
            // "song=exercise" followed by "exercise=drill", a match on the current name would turn
            // the song row into drill as well.
            if (row.original_name == from)
                row.name = rename.section(u'=', 1);
        }
    }
    // A row without an original name stands for a tag that is not stored yet.
    for (const QString& name : added)
        rows.push_back({std::nullopt, name, QStringLiteral("#999999"), QString()});
    return rows;
}

} // namespace

// The tests follow the path of an edit: load_rows reads the vocabulary, the rows are changed in
// memory, and save_rows gets the whole list plus the names to delete. It returns the renames it
// had to refuse; an empty result means that all went through.
class TestTagEdits : public QObject {
    Q_OBJECT

private slots:
    void renamesInAnyOrder_data();
    void renamesInAnyOrder();
    void refusedRenameIsReportedAndRestIsSaved();
    void deletionComesBeforeNewTags();
    void checkRows_data();
    void checkRows();
};

void TestTagEdits::renamesInAnyOrder_data()
{
    QTest::addColumn<QStringList>("renames");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    const QStringList rest = {QStringLiteral("lesson"), QStringLiteral("rhythm"),
                              QStringLiteral("technique")};
    QTest::newRow("plain") << QStringList{"song=songs"} << QStringList{}
                           << QStringList{"songs", "exercise", "scales"} + rest;
    // Applied one by one in row order, song would run into the exercise tag that has not been
    // renamed yet.
    QTest::newRow("chain") << QStringList{"song=exercise", "exercise=drill"} << QStringList{}
                           << QStringList{"exercise", "drill", "scales"} + rest;
    // In a swap each target is still taken by the other row, so no order of plain renames works.
    // The cycle below is the same case with three rows.
    QTest::newRow("swap") << QStringList{"song=exercise", "exercise=song"} << QStringList{}
                          << QStringList{"exercise", "song", "scales"} + rest;
    QTest::newRow("three-way cycle")
        << QStringList{"song=exercise", "exercise=scales", "scales=song"} << QStringList{}
        << QStringList{"exercise", "scales", "song"} + rest;
    // The new tag may use a name that a rename gives up in the same save; it lands last because
    // its row was appended.
    QTest::newRow("new tag takes a given-up name")
        << QStringList{"song=tune"} << QStringList{"song"}
        << QStringList{"tune", "exercise", "scales"} + rest + QStringList{"song"};
}

void TestTagEdits::renamesInAnyOrder()
{
    QFETCH(QStringList, renames);
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    test::TemporaryStore library;
    Store& store = library.store();
    // Each seeded tag on an asset of its own name, to follow it through the renames.
    const std::vector<TagRow> before = tag_edits::load_rows(store);
    // The asset's name records which tag it started with and never changes, so it tells a true
    // rename from tags that merely ended up with the right set of names.
    for (const TagRow& row : before) {
        const qint64 id =
            store.add_asset(row.name, QStringLiteral("https://e.org/") + row.name)->id;
        store.add_asset_tag(id, row.name);
    }

    const std::vector<TagRow> rows = edited_rows(store, renames, added);
    QVERIFY(tag_edits::save_rows(store, rows, {}).empty());

    QCOMPARE(stored_names(store), expected);
    for (const TagRow& row : rows) {
        if (!row.original_name)
            continue;
        // In the swap case, the row now called exercise must lead to the asset named song. Two
        // assets here would mean that two tags had been merged on the way.
        const std::vector<Asset> carrying = store.get_assets_by_tag(row.name);
        QCOMPARE(carrying.size(), size_t(1));
        QCOMPARE(carrying.front().name, *row.original_name);
    }
    // A new tag must start without assets. If "song" is renamed to "tune" and a new "song" is
    // added, the old asset has to follow tune.
    const QStringList new_tag_assets = [&] {
        QStringList names;
        for (const QString& name : added) {
            for (const Asset& asset : store.get_assets_by_tag(name))
                names << asset.name;
        }
        return names;
    }();
    QCOMPARE(new_tag_assets, QStringList{});
}

void TestTagEdits::refusedRenameIsReportedAndRestIsSaved()
{
    test::TemporaryStore library;
    Store& store = library.store();
    const qint64 asset =
        store.add_asset(QStringLiteral("a"), QStringLiteral("https://e.org/a"))->id;
    store.add_asset_tag(asset, QStringLiteral("song"));
    std::vector<TagRow> rows = edited_rows(store, {"song=blues", "rhythm=groove"}, {});
    // Row order is saved as display order, so the swap lets the test see that positions are stored
    // even though one rename is refused.
    std::swap(rows.front(), rows.back()); // technique first, song last
    // Another window adds the name while the manager is open.
    store.add_tag_definition(QStringLiteral("blues"));

    const std::vector<tag_edits::RefusedRename> refused = tag_edits::save_rows(store, rows, {});

    QCOMPARE(refused.size(), size_t(1));
    QCOMPARE(refused.front().from, QStringLiteral("song"));
    QCOMPARE(refused.front().to, QStringLiteral("blues"));
    QCOMPARE(store.get_asset_tags(asset), QStringList{QStringLiteral("song")});
    // Song keeps its name but still takes its new sixth place, and groove shows that the other
    // rename went through. Blues is not among the saved rows, yet it must survive, behind them.
    QCOMPARE(stored_names(store),
             (QStringList{"technique", "exercise", "scales", "lesson", "groove", "song", "blues"}));
}

void TestTagEdits::deletionComesBeforeNewTags()
{
    test::TemporaryStore library;
    Store& store = library.store();
    for (int i = 0; i < 3; ++i) {
        const qint64 id =
            store.add_asset(QString::number(i), QStringLiteral("https://e.org/%1").arg(i))->id;
        store.add_asset_tag(id, QStringLiteral("rhythm"));
    }
    // Makes sure that the tag really was attached, so that the empty result after saving means
    // something.
    QCOMPARE(store.get_assets_by_tag(QStringLiteral("rhythm")).size(), size_t(3));
    std::vector<TagRow> rows = tag_edits::load_rows(store);
    // Index 4 is rhythm in the initial order: song, exercise, scales, lesson, rhythm, technique.
    rows.erase(rows.begin() + 4);
    rows.push_back({std::nullopt, QStringLiteral("rhythm"), QStringLiteral("#123456"), QString()});

    // The name is both deleted and added. If the new tag were written first, it would clash with
    // the old one or be deleted along with it.
    QVERIFY(tag_edits::save_rows(store, rows, {QStringLiteral("rhythm")}).empty());

    QVERIFY(store.get_assets_by_tag(QStringLiteral("rhythm")).empty());
    const std::optional<TagDefinition> added = store.get_tag_definition(QStringLiteral("rhythm"));
    QVERIFY(added);
    QCOMPARE(added->color, QStringLiteral("#123456"));
    // Five remaining rows plus the new one make it the sixth, so its order is 6.
    QCOMPARE(added->display_order, 6);
}

void TestTagEdits::checkRows_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("problem");
    QTest::newRow("distinct") << QStringList{"song", "blues"} << int(tag_edits::RowsProblem::None);
    QTest::newRow("blank") << QStringList{"song", "  "} << int(tag_edits::RowsProblem::EmptyName);
    // Names are compared after trimming and without regard to case, so " Song" equals "song". A
    // name made only of spaces counts as empty.
    QTest::newRow("same but for case and spaces")
        << QStringList{"song", " Song"} << int(tag_edits::RowsProblem::DuplicateName);
    // The duplicate comes first in the list, yet the empty name is reported, so the check cannot
    // simply return the first problem it meets.
    QTest::newRow("blank wins over duplicate")
        << QStringList{"song", "song", ""} << int(tag_edits::RowsProblem::EmptyName);
}

void TestTagEdits::checkRows()
{
    QFETCH(QStringList, names);
    QFETCH(int, problem);
    std::vector<TagRow> rows;
    for (const QString& name : names)
        rows.push_back({std::nullopt, name, QStringLiteral("#999999"), QString()});
    QCOMPARE(int(tag_edits::check_rows(rows)), problem);
}

KORVANE_TEST_MAIN(TestTagEdits)

#include "tst_tag_edits.moc"
