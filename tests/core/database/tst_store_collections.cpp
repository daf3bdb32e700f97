// Collections: creation, members and their positions, deletion, usage and pushed defaults.

#include "core/database/store.h"
#include "store_test_helpers.h"
#include "support/test_environment.h"

using namespace korvane;
using test::execute;
using test::insert_entry;
using test::insert_link;
using test::insert_playlist;
using test::scalar;

namespace {

// Takes the ids in the order get_collection_items returns them, so a comparison against a list
// checks the order of the members as well as which ones are there.
std::vector<qint64> member_ids(Store& store, qint64 collection)
{
    return test::fields(store.get_collection_items(collection), &CollectionItem::asset_id);
}

// Reads positions from the same listing as member_ids, so both vectors line up index by index.
// Positions show gaps that the id list hides.
std::vector<int> member_positions(Store& store, qint64 collection)
{
    return test::fields(store.get_collection_items(collection), &CollectionItem::position);
}

} // namespace

// Each test builds its own TemporaryStore, so no rows carry over and the tests do not depend on
// running order. The operation under test goes through Store, while the insert helpers and execute
// prepare states directly. Raw counts through scalar then look at whole tables, which catches rows
// that a lookup by one collection id would miss.
class TestStoreCollections : public QObject {
    Q_OBJECT

private slots:
    void create_collection_drops_repeated_ids();
    void failed_create_writes_nothing_data();
    void failed_create_writes_nothing();
    void members_appended_after_the_last_position();
    void failed_append_writes_nothing();
    void delete_collection_removes_its_entries_only();
    void failing_item_of_a_deletion_keeps_only_itself();
    void lookups_and_listing();
    void playlists_and_member_counts();
    void defaults_pushed_into_collection_entries();
};

void TestStoreCollections::create_collection_drops_repeated_ids()
{
    test::TemporaryStore db;
    const qint64 a3 = insert_link(db.store(), QStringLiteral("a3"));
    const qint64 a5 = insert_link(db.store(), QStringLiteral("a5"));
    const qint64 a7 = insert_link(db.store(), QStringLiteral("a7"));

    // a3 is passed twice. The first occurrence decides its place and the second is dropped before
    // positions are given out, so the members are a3, a5, a7 at 0, 1, 2 with no hole where the
    // repeat stood.
    const Collection created =
        db->create_collection(QStringLiteral(" Warm-ups "), {a3, a5, a3, a7});

    QCOMPARE(created.name, QStringLiteral(" Warm-ups ")); // not trimmed
    // No settings are passed to create_collection, so these five values are the defaults a new
    // collection starts with. Changing a default has to be matched here.
    QCOMPARE(created.settings.practice_time, 10);
    QCOMPARE(created.settings.bpm, 60);
    QCOMPARE(created.settings.subdivision, QStringLiteral("quarter"));
    QCOMPARE(created.settings.time_signature, QStringLiteral("4/4"));
    QCOMPARE(created.settings.timer_mode, QStringLiteral("countdown"));
    const std::vector<CollectionItem> items = db->get_collection_items(created.id);
    QCOMPARE(items.size(), 3u);
    QCOMPARE(member_ids(db.store(), created.id), (std::vector<qint64>{a3, a5, a7}));
    QCOMPARE(member_positions(db.store(), created.id), (std::vector<int>{0, 1, 2}));
    // QVERIFY returns from the test when it fails, so the dereference on the next line is reached
    // only when the asset is attached.
    QVERIFY(items[1].asset.has_value());
    QCOMPARE(items[1].asset->name, QStringLiteral("a5"));
}

void TestStoreCollections::failed_create_writes_nothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unknown_member");
    // The first row fails because of the collection's own name, with a valid member. The second
    // has a free name, so there the failure can come only from the member list.
    QTest::newRow("name taken") << "Taken" << false;
    QTest::newRow("unknown asset") << "Fresh" << true;
}

void TestStoreCollections::failed_create_writes_nothing()
{
    QFETCH(QString, name);
    QFETCH(bool, unknown_member);
    test::TemporaryStore db;
    const qint64 asset = insert_link(db.store(), QStringLiteral("a"));
    db->create_collection(QStringLiteral("Taken"), {asset});

    // The valid asset stands before the unknown 999. A create that kept its partial work would
    // leave a second collection and a second membership, and both counts below would read 2.
    const std::vector<qint64> ids =
        unknown_member ? std::vector<qint64>{asset, 999} : std::vector<qint64>{asset};
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, db->create_collection(name, ids));

    // The one collection and one membership still present belong to "Taken" from the set-up, so 1
    // means that the refused call left nothing.
    QCOMPARE(scalar(db.store(), "SELECT COUNT(*) FROM collections"), 1);
    QCOMPARE(scalar(db.store(), "SELECT COUNT(*) FROM collection_items"), 1);
    QCOMPARE(db->get_collection_by_name(QStringLiteral("Fresh")), std::nullopt);
}

void TestStoreCollections::members_appended_after_the_last_position()
{
    test::TemporaryStore db;
    std::vector<qint64> a;
    for (int i = 0; i < 5; ++i)
        a.push_back(insert_link(db.store(), QStringLiteral("a%1").arg(i)));
    const qint64 c = db->create_collection(QStringLiteral("C"), {a[0], a[1], a[2]}).id;

    // 4242 is not a member and is ignored. Removing a[1] takes position 1 out of 0, 1, 2, and the
    // remaining members are not renumbered.
    db->remove_assets_from_collection(c, {a[1], 4242});
    QCOMPARE(member_positions(db.store(), c), (std::vector<int>{0, 2})); // gap kept

    // a[0] is already a member and keeps its place, and the second a[3] is dropped. New positions
    // continue from the highest one in use, so a[3] gets 2 + 1 = 3 and a[4] gets 4. Counting the
    // members instead would give 2, which a[2] already holds.
    db->add_assets_to_collection(c, {a[3], a[0], a[4], a[3]});
    QCOMPARE(member_ids(db.store(), c), (std::vector<qint64>{a[0], a[2], a[3], a[4]}));
    QCOMPARE(member_positions(db.store(), c), (std::vector<int>{0, 2, 3, 4}));

    // Without members there is no last position to continue from, and numbering has to start at 0.
    const qint64 empty = db->create_collection(QStringLiteral("Empty"), {}).id;
    db->add_assets_to_collection(empty, {a[1]});
    QCOMPARE(member_positions(db.store(), empty), (std::vector<int>{0}));
}

void TestStoreCollections::failed_append_writes_nothing()
{
    test::TemporaryStore db;
    const qint64 a = insert_link(db.store(), QStringLiteral("a"));
    const qint64 b = insert_link(db.store(), QStringLiteral("b"));
    const qint64 c = db->create_collection(QStringLiteral("C"), {a}).id;

    // b is valid and comes before 999, so it would stay behind as a member if the append were not
    // undone as a whole. The next call fails on the collection id instead of on an asset.
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, db->add_assets_to_collection(c, {b, 999}));
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, db->add_assets_to_collection(4242, {b}));

    QCOMPARE(member_ids(db.store(), c), std::vector<qint64>{a});
    // The count covers the whole table, so it would also reveal a row stored under collection
    // 4242, which the member list of c cannot show.
    QCOMPARE(scalar(db.store(), "SELECT COUNT(*) FROM collection_items"), 1);
}

void TestStoreCollections::delete_collection_removes_its_entries_only()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    const qint64 c = store.create_collection(QStringLiteral("C"), {asset}).id;
    store.add_collection_tag(c, QStringLiteral("song"));
    const qint64 playlist = insert_playlist(store, QStringLiteral("P"));
    insert_entry(store, playlist, QStringLiteral("collection"), c, 0);
    // Assets and collections are numbered separately, so an asset entry may carry the same number
    // as a collection. Deleting c has to match the item type as well as the id, or this entry
    // would go too.
    const qint64 asset_entry = insert_entry(store, playlist, QStringLiteral("asset"), c, 1);
    const qint64 dangling = insert_entry(store, playlist, QStringLiteral("collection"), 555, 2);

    store.delete_collection(555); // unknown: the entry carrying that id stays
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM playlist_items"), 3);

    // Of the three entries only the collection entry for c may go. The asset entry with the same
    // number and the entry pointing at 555 are the 2 left, and the member asset itself survives.
    store.delete_collection(c);
    QCOMPARE(store.get_collection(c), std::nullopt);
    QVERIFY(store.get_asset(asset));
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM collection_items"), 0);
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM collection_tags"), 0);
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM playlist_items WHERE id IN (?, ?)", asset_entry,
                    dangling),
             2);
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM playlist_items"), 2);
}

// One item of a bulk deletion is made to fail so that its undo can be told apart from the items
// that succeed around it. The blocked id is spliced into the trigger text because SQLite accepts
// no bound parameters inside a trigger.
void TestStoreCollections::failing_item_of_a_deletion_keeps_only_itself()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 first = insert_link(store, QStringLiteral("first"));
    const qint64 blocked = insert_link(store, QStringLiteral("blocked"));
    const qint64 last = insert_link(store, QStringLiteral("last"));
    store.add_asset_tag(blocked, QStringLiteral("song"));
    const qint64 kept_set = store.create_collection(QStringLiteral("Kept"), {blocked}).id;
    const qint64 gone_set = store.create_collection(QStringLiteral("Gone"), {first}).id;
    const qint64 playlist = insert_playlist(store, QStringLiteral("P"));
    for (const qint64 id : {first, blocked, last})
        insert_entry(store, playlist, QStringLiteral("asset"), id, int(id));
    insert_entry(store, playlist, QStringLiteral("collection"), gone_set, 9);
    // The blocked asset's row, tags and membership are already gone when its playlist entry
    // refuses to go: all of that must come back.
    execute(store, "CREATE TRIGGER keep_entry BEFORE DELETE ON playlist_items "
                   "WHEN old.item_type = 'asset' AND old.item_id = " +
                       std::to_string(blocked) + " BEGIN SELECT RAISE(ABORT, 'entry locked'); END");

    // RAISE(ABORT) backs out the failing DELETE statement but leaves an enclosing transaction
    // open. Restoring the earlier deletions of the same asset is therefore up to the store, item
    // by item. The blocked asset stands between the other two, so work before and after it must
    // both last.
    const LibraryDeletion result =
        store.delete_library_items({first, blocked, last, 777}, {gone_set});

    // The count covers the ids handled without an error, including the unknown one: first, last,
    // 777 and gone_set make 4 of the 5 passed in.
    QCOMPARE(result.deleted, 4); // an unknown id deletes nothing and does not fail
    QCOMPARE(result.failures.size(), 1u);
    QCOMPARE(result.failures[0].id, blocked);
    // An asset and a collection can share a number, so the id alone does not tell which item
    // failed.
    QVERIFY(!result.failures[0].is_collection);
    QVERIFY(result.failures[0].error.contains(QStringLiteral("entry locked")));
    QVERIFY(store.get_asset(blocked));
    QCOMPARE(store.get_asset_tags(blocked), QStringList{QStringLiteral("song")});
    QCOMPARE(member_ids(store, kept_set), std::vector<qint64>{blocked});
    QVERIFY(!store.get_asset(first));
    QVERIFY(!store.get_asset(last));
    QCOMPARE(store.get_collection(gone_set), std::nullopt);
    // Four entries existed, and the one for the blocked asset is what remains.
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM playlist_items"), 1);
}

void TestStoreCollections::lookups_and_listing()
{
    test::TemporaryStore db;
    const qint64 older = db->create_collection(QStringLiteral("Older"), {}).id;
    const qint64 newer = db->create_collection(QStringLiteral("Newer"), {}).id;
    // Both collections are created moments apart, so one is backdated to make the newest-first
    // order independent of the clock.
    execute(db.store(), "UPDATE collections SET created_at = '2020-01-01 00:00:00' WHERE id = ?",
            older);

    const std::vector<Collection> listed = db->list_collections();
    QCOMPARE(listed.size(), 2u);
    QCOMPARE(listed[0].id, newer);
    QCOMPARE(listed[1].id, older);
    QCOMPARE(db->get_collection_by_name(QStringLiteral("Older"))->id, older);
    // The lookup by name is case-sensitive.
    QCOMPARE(db->get_collection_by_name(QStringLiteral("older")), std::nullopt);
    QCOMPARE(db->get_collection(9999), std::nullopt);
    // An unknown collection gives an empty member list, not an exception.
    QVERIFY(db->get_collection_items(9999).empty());
}

void TestStoreCollections::playlists_and_member_counts()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 a = insert_link(store, QStringLiteral("a"));
    const qint64 b = insert_link(store, QStringLiteral("b"));
    const qint64 two = store.create_collection(QStringLiteral("Two"), {a, b}).id;
    const qint64 one = store.create_collection(QStringLiteral("One"), {b}).id;
    store.create_collection(QStringLiteral("None"), {});
    const qint64 p1 = insert_playlist(store, QStringLiteral("beta"));
    const qint64 p2 = insert_playlist(store, QStringLiteral("Alpha"));
    const qint64 archived = insert_playlist(store, QStringLiteral("Archived"), true);
    insert_entry(store, p1, QStringLiteral("collection"), two, 0);
    insert_entry(store, p1, QStringLiteral("collection"), two, 1);
    insert_entry(store, p2, QStringLiteral("collection"), two, 0);
    insert_entry(store, archived, QStringLiteral("collection"), two, 0);
    insert_entry(store, p2, QStringLiteral("asset"), one, 1); // an asset entry with that id

    // Three rules show in this list: the playlist holding the collection twice appears once, the
    // archived one is left out, and the names are sorted, since "beta" was inserted first.
    QCOMPARE(store.get_collection_playlists(two), (QStringList{"Alpha", "beta"}));
    QCOMPARE(store.get_collection_playlists(one), QStringList());

    const QHash<qint64, int> counts = store.collection_member_counts();
    // The collection without members has no key at all. The size must be checked for this, because
    // QHash::value returns 0 for a missing key and would hide the difference.
    QCOMPARE(counts.size(), 2);
    QCOMPARE(counts.value(two), 2);
    QCOMPARE(counts.value(one), 1);

    // With a deleted, collection two keeps b alone, so b's path is expected once for each of the
    // two collections that contain it.
    store.delete_asset(a);
    QStringList members;
    for (const CollectionMemberPath& member : store.collection_member_paths())
        members
            << QStringLiteral("%1 %2 %3").arg(member.collection_id).arg(member.path, *member.kind);
    // Both lists are sorted before comparing, so the test does not depend on the order in which
    // the paths come back.
    members.sort();
    QStringList expected{QStringLiteral("%1 https://example.org/b url").arg(one),
                         QStringLiteral("%1 https://example.org/b url").arg(two)};
    expected.sort();
    QCOMPARE(members, expected);
}

void TestStoreCollections::defaults_pushed_into_collection_entries()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 c = store.create_collection(QStringLiteral("C"), {}).id;
    const qint64 live = insert_playlist(store, QStringLiteral("live"));
    const qint64 archived = insert_playlist(store, QStringLiteral("archived"), true);
    const qint64 e1 = insert_entry(store, live, QStringLiteral("collection"), c, 0);
    // The entry in the archived playlist has to receive the pushed values just like the one in the
    // live playlist.
    const qint64 e2 = insert_entry(store, archived, QStringLiteral("collection"), c, 0);
    // This asset entry carries the collection's number, so a push that ignored the item type would
    // give it a bpm.
    const qint64 same_id = insert_entry(store, live, QStringLiteral("asset"), c, 1);

    store.update_collection_metronome(c, 120, QStringLiteral("sixteenth"));
    store.update_collection_time_signature(c, QStringLiteral("6/8"));
    // The 3 minutes reach the collection itself, while its entries keep an unset practice time,
    // unlike the metronome and time signature set above.
    store.update_collection_practice_time(c, 3);
    store.update_collection_notes(c, QStringLiteral("legato"));
    store.update_collection_timer_mode(c, QStringLiteral("stopwatch"));

    for (const qint64 entry : {e1, e2}) {
        const PlaylistItem item = *store.get_playlist_item(entry);
        QCOMPARE(item.settings.bpm, 120);
        QCOMPARE(item.settings.subdivision, QStringLiteral("sixteenth"));
        QCOMPARE(item.settings.time_signature, QStringLiteral("6/8"));
        QCOMPARE(item.settings.practice_time, std::nullopt); // minutes are not pushed
    }
    QCOMPARE(store.get_playlist_item(same_id)->settings.bpm, std::nullopt);
    const Collection updated = *store.get_collection(c);
    QCOMPARE(updated.settings.bpm, 120);
    QCOMPARE(updated.settings.subdivision, QStringLiteral("sixteenth"));
    QCOMPARE(updated.settings.time_signature, QStringLiteral("6/8"));
    QCOMPARE(updated.settings.practice_time, 3);
    QCOMPARE(updated.notes, QStringLiteral("legato"));
    QCOMPARE(updated.settings.timer_mode, QStringLiteral("stopwatch"));
}

KORVANE_TEST_MAIN(TestStoreCollections)
#include "tst_store_collections.moc"
