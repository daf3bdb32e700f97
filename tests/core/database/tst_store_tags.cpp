// The tag vocabulary and the tags attached to assets and collections.

#include "core/database/store.h"
#include "core/errors.h"
#include "store_test_helpers.h"
#include "support/test_environment.h"

using namespace korvane;
using test::execute;
using test::insert_link;
using test::scalar;

namespace {

// Keeps the order of the list, so comparing the result also checks how the store sorted the
// definitions.
QStringList names_of(const std::vector<TagDefinition>& tags)
{
    QStringList names;
    for (const TagDefinition& tag : tags)
        names.append(tag.name);
    return names;
}

} // namespace

// Two naming rules run through these tests: definitions and asset tags are stored in lower case,
// while collection tags keep the case they were given. Several tests rely on the six definitions a
// new store already holds, with display orders up to 6.
class TestStoreTags : public QObject {
    Q_OBJECT

private slots:
    void definitions_order_and_updates();
    void add_definition_order_data();
    void add_definition_order();
    void rename_tag_everywhere();
    void rename_tag_refuses_a_taken_name();
    void delete_definition_keeps_collection_tags();
    void attached_tags();
    void failed_tag_writes_nothing();
};

void TestStoreTags::definitions_order_and_updates()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const TagDefinition added = store.add_tag_definition(
        QStringLiteral("Blues"), QStringLiteral("#123456"), QStringLiteral("\U0001F3B7"));
    // The name is folded to lower case on the way in, and without a given order the tag goes
    // behind the highest existing one: 6 + 1 = 7.
    QCOMPARE(added.name, QStringLiteral("blues"));
    QCOMPARE(added.display_order, 7);
    QCOMPARE(added.is_system, 0);
    // A definition without an order must still be listed; it sorts ahead of the numbered ones,
    // which moves rhythm to the front.
    execute(store, "UPDATE tag_definitions SET display_order = NULL WHERE name = 'rhythm'");

    QCOMPARE(names_of(store.list_tag_definitions()),
             (QStringList{"rhythm", "song", "exercise", "scales", "lesson", "technique", "blues"}));
    // Looking up a definition does not fold case, unlike adding one: "Blues" finds nothing,
    // "blues" does.
    QCOMPARE(store.get_tag_definition(QStringLiteral("Blues")), std::nullopt);
    QCOMPARE(store.get_tag_definition(QStringLiteral("blues"))->icon, QStringLiteral("\U0001F3B7"));

    // Members left unset keep their stored value. No colour is given here, so #123456 must survive
    // the update.
    TagDefinitionChanges changes;
    changes.new_name = QStringLiteral("Jazz");
    changes.icon = QString(); // an empty text counts as given
    changes.display_order = 0;
    store.update_tag_definition(QStringLiteral("blues"), changes);
    // An unknown name is passed over without an exception.
    store.update_tag_definition(QStringLiteral("missing"), changes);
    const TagDefinition updated = *store.get_tag_definition(QStringLiteral("jazz"));
    QCOMPARE(updated.color, QStringLiteral("#123456"));
    QCOMPARE(updated.icon, QString());
    QCOMPARE(updated.display_order, 0);

    // "SONG" folds to "song", which is taken. The clash surfaces as a database exception here,
    // whereas rename_tag reports it as a ValueError with a readable message. The jazz definition
    // must still be there afterwards.
    TagDefinitionChanges clash;
    clash.new_name = QStringLiteral("SONG");
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception,
                             store.update_tag_definition(QStringLiteral("jazz"), clash));
    QVERIFY(store.get_tag_definition(QStringLiteral("jazz")));
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, store.add_tag_definition(QStringLiteral("Song")));
}

void TestStoreTags::add_definition_order_data()
{
    QTest::addColumn<QList<int>>("existing_orders");
    QTest::addColumn<int>("expected");
    // The next order is one above the highest, and an empty table counts as 0. The last row is
    // inserted out of sequence, ending with 4, so taking the latest row instead of the highest
    // would give 5 rather than 7.
    QTest::newRow("empty table") << QList<int>{} << 1;
    QTest::newRow("only order 0") << QList<int>{0} << 1;
    QTest::newRow("orders 1 to 6") << QList<int>{3, 1, 6, 2, 5, 4} << 7;
}

void TestStoreTags::add_definition_order()
{
    QFETCH(QList<int>, existing_orders);
    QFETCH(int, expected);
    test::TemporaryStore db;
    // The definitions a new store brings along would otherwise raise the highest order and spoil
    // the first two rows of data.
    execute(db.store(), "DELETE FROM tag_definitions");
    for (const int order : existing_orders) {
        execute(db.store(), "INSERT INTO tag_definitions (name, display_order) VALUES (?, ?)",
                QStringLiteral("tag%1").arg(order), order);
    }

    QCOMPARE(db->add_tag_definition(QStringLiteral("new")).display_order, expected);
    // An order given by the caller is stored as it is, even if it leaves a gap.
    QCOMPARE(db->add_tag_definition(QStringLiteral("placed"), QStringLiteral("#000000"),
                                    std::nullopt, 40)
                 .display_order,
             40);
}

void TestStoreTags::rename_tag_everywhere()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    const qint64 collection = store.create_collection(QStringLiteral("C"), {asset}).id;
    store.add_asset_tag(asset, QStringLiteral("song"));
    store.add_asset_tag(asset, QStringLiteral("scales"));
    store.add_collection_tag(collection, QStringLiteral("song"));

    // Both names are folded first, so "Song" finds "song" and "tune" is stored. The definition and
    // the tags on assets and collections have to change together, or lookups by the new name would
    // miss some of them.
    store.rename_tag(QStringLiteral("Song"), QStringLiteral("Tune"));
    store.rename_tag(QStringLiteral("scales"), QStringLiteral("SCALES")); // same name: nothing

    QVERIFY(store.get_tag_definition(QStringLiteral("tune")));
    QCOMPARE(store.get_tag_definition(QStringLiteral("song")), std::nullopt);
    // The renamed tag keeps its place among the asset's tags; alphabetical order would put scales
    // first.
    QCOMPARE(store.get_asset_tags(asset), (QStringList{"tune", "scales"}));
    QCOMPARE(store.get_collection_tags(collection), QStringList{"tune"});
    QVERIFY(store.get_tag_definition(QStringLiteral("scales")));
}

void TestStoreTags::rename_tag_refuses_a_taken_name()
{
    test::TemporaryStore db;
    const qint64 asset = insert_link(db.store(), QStringLiteral("a"));
    db->add_asset_tag(asset, QStringLiteral("song"));
    // Caught by hand because the message is checked too. It shows the folded name, "exercise", not
    // the spelling that was passed in.
    try {
        db->rename_tag(QStringLiteral("song"), QStringLiteral("Exercise"));
        QFAIL("a taken tag name was accepted");
    } catch (const ValueError& error) {
        QCOMPARE(error.message(), QStringLiteral("Tag 'exercise' already exists."));
    }
    // A refused rename must leave both the attached tag and the definition as they were.
    QCOMPARE(db->get_asset_tags(asset), QStringList{"song"});
    QVERIFY(db->get_tag_definition(QStringLiteral("song")));
}

void TestStoreTags::delete_definition_keeps_collection_tags()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    const qint64 collection = store.create_collection(QStringLiteral("C"), {}).id;
    store.add_asset_tag(asset, QStringLiteral("scales"));
    store.add_asset_tag(asset, QStringLiteral("song"));
    store.add_collection_tag(collection, QStringLiteral("scales"));
    // Set by SQL, since a definition added through the store starts with is_system 0.
    execute(store, "UPDATE tag_definitions SET is_system = 1 WHERE name = 'song'");

    store.delete_tag_definition(QStringLiteral("scales"));
    store.delete_tag_definition(QStringLiteral("song")); // a system tag stays
    store.delete_tag_definition(QStringLiteral("missing"));

    QCOMPARE(store.get_tag_definition(QStringLiteral("scales")), std::nullopt);
    QVERIFY(store.get_tag_definition(QStringLiteral("song")));
    // Deleting a definition takes the tag off assets but leaves it on collections, so a collection
    // can carry a tag that has no definition. The system tag survives on the asset because its
    // definition was not deleted.
    QCOMPARE(store.get_asset_tags(asset), QStringList{"song"});
    QCOMPARE(store.get_collection_tags(collection), QStringList{"scales"});
}

void TestStoreTags::attached_tags()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 a = insert_link(store, QStringLiteral("a"));
    const qint64 b = insert_link(store, QStringLiteral("b"));
    const qint64 c = store.create_collection(QStringLiteral("C"), {}).id;

    // The two pairs of add methods work on the same tags: adding "rhythm" again through the other
    // method must not create a second entry.
    store.add_tag_to_asset(a, QStringLiteral("Rhythm"));
    store.add_asset_tag(a, QStringLiteral("rhythm")); // already there
    // A tag needs no definition to be attached to an asset.
    store.add_asset_tag(a, QStringLiteral("undefined-tag"));
    store.add_asset_tag(b, QStringLiteral("RHYTHM"));
    store.add_tag_to_collection(c, QStringLiteral("Mixed"));
    store.add_collection_tag(c, QStringLiteral("Mixed"));
    store.add_collection_tag(c, QStringLiteral("mixed")); // collection tags keep their case

    QCOMPARE(store.get_asset_tags(a), (QStringList{"rhythm", "undefined-tag"}));
    // Asset lookups fold the searched name, so "Rhythm" finds both a and b. Collection lookups
    // compare exactly: "Mixed" finds one collection, "MIXED" none.
    QCOMPARE(store.get_assets_by_tag(QStringLiteral("Rhythm")).size(), 2u);
    QCOMPARE(store.get_collection_tags(c), (QStringList{"Mixed", "mixed"}));
    QCOMPARE(store.get_collections_by_tag(QStringLiteral("Mixed")).size(), 1u);
    QVERIFY(store.get_collections_by_tag(QStringLiteral("MIXED")).empty());

    // Removal follows the same split: "RHYTHM" takes "rhythm" off the asset, but removing "Mixed"
    // leaves "mixed" on the collection.
    store.remove_tag_from_asset(a, QStringLiteral("RHYTHM"));
    store.remove_tag_from_collection(c, QStringLiteral("Mixed"));
    QCOMPARE(store.get_asset_tags(a), QStringList{"undefined-tag"});
    QCOMPARE(store.get_assets_by_tag(QStringLiteral("rhythm")).at(0).id, b);
    QCOMPARE(store.get_collection_tags(c), QStringList{"mixed"});
    QVERIFY(store.get_assets_by_tag(QStringLiteral("nothing")).empty());
}

void TestStoreTags::failed_tag_writes_nothing()
{
    test::TemporaryStore db;
    // No asset has the id 4242 in a new store, so the insert must fail, and the count shows that
    // no orphaned tag row is left behind.
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, db->add_asset_tag(4242, QStringLiteral("song")));
    QCOMPARE(scalar(db.store(), "SELECT COUNT(*) FROM asset_tags"), 0);
}

KORVANE_TEST_MAIN(TestStoreTags)
#include "tst_store_tags.moc"
