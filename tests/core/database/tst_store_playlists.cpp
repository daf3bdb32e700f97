// Playlists and their entries: display order, archive, renaming, copied settings, positions.

#include "core/database/store.h"
#include "core/errors.h"
#include "store_test_helpers.h"
#include "support/test_environment.h"

using namespace korvane;
using test::execute;
using test::insert_link;
using test::scalar;

namespace {

// Keeps the order of the list it is given, so comparing the result checks the sorting of a
// playlist listing.
std::vector<qint64> ids_of(const std::vector<Playlist>& playlists)
{
    return test::fields(playlists, &Playlist::id);
}

// Returns entry ids in playlist order. Tests call it before a change to remember the entries, and
// again afterwards to see how they moved.
std::vector<qint64> entry_ids(Store& store, qint64 playlist)
{
    return test::fields(store.playlist_items(playlist), &PlaylistItem::id);
}

std::vector<int> positions(Store& store, qint64 playlist)
{
    return test::fields(store.playlist_items(playlist), &PlaylistItem::position);
}

// Playlists made in quick succession have nearly equal creation times. Fixed times make the
// newest-first order predictable.
void set_created(Store& store, qint64 playlist, const char* time)
{
    execute(store, "UPDATE playlists SET created_at = ? WHERE id = ?", time, playlist);
}

} // namespace

// Each test works on a TemporaryStore of its own, calls Store for the operation being checked and
// uses raw SQL for states such as gaps in positions, NULL settings or missing assets. The _data
// slots feed their namesakes through QFETCH, and QtTest runs the test once per row with a new
// store each time.
class TestStorePlaylists : public QObject {
    Q_OBJECT

private slots:
    void display_order_and_archive();
    void create_refuses_taken_name();
    void rename_playlist_data();
    void rename_playlist();
    void added_entries_copy_settings();
    void add_to_unknown_playlist_adds_nothing();
    void entries_carry_their_asset_or_collection();
    void delete_renumbers_every_playlist();
    void reorder_playlist_item_data();
    void reorder_playlist_item();
    void entry_updates_and_reassignment();
    void delete_playlist_keeps_assets();
};

void TestStorePlaylists::display_order_and_archive()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 a = store.create_playlist(QStringLiteral("A")).id;
    const qint64 b = store.create_playlist(QStringLiteral("B"), QStringLiteral("desc")).id;
    const qint64 c = store.create_playlist(QStringLiteral("C")).id;
    // 9999 names no playlist and is passed over. D and E are created after this call, so they have
    // no place in the manual order.
    store.reorder_playlists({c, a, b, 9999});
    const qint64 d = store.create_playlist(QStringLiteral("D")).id;
    const qint64 e = store.create_playlist(QStringLiteral("E")).id;
    set_created(store, d, "2024-01-01 00:00:00");
    set_created(store, e, "2024-02-01 00:00:00");

    // Ordered ones first, then those without an order, newest first.
    QCOMPARE(ids_of(store.list_playlists()), (std::vector<qint64>{c, a, b, e, d}));
    QCOMPARE(store.get_playlist(b)->description, QStringLiteral("desc"));
    QCOMPARE(store.get_playlist(a)->archived, false);

    store.archive_playlist(a);
    store.archive_playlist(d);
    // The archive times are overwritten because both calls above happen almost together. The
    // archive lists the latest first, so d from June comes before a from May.
    execute(store, "UPDATE playlists SET archived_at = '2024-05-01 00:00:00' WHERE id = ?", a);
    execute(store, "UPDATE playlists SET archived_at = '2024-06-01 00:00:00' WHERE id = ?", d);
    QCOMPARE(ids_of(store.list_playlists()), (std::vector<qint64>{c, b, e}));
    QCOMPARE(ids_of(store.list_archived_playlists()), (std::vector<qint64>{d, a}));
    QVERIFY(store.get_playlist(a)->archived_at.has_value());

    // Archiving keeps the manual order: a returns to its place between c and b and does not go to
    // the end. The archive time is cleared as well.
    store.restore_playlist(a);
    QCOMPARE(ids_of(store.list_playlists()), (std::vector<qint64>{c, a, b, e}));
    QCOMPARE(store.get_playlist(a)->archived_at, std::nullopt);
    QCOMPARE(store.get_playlist(9999), std::nullopt);
}

void TestStorePlaylists::create_refuses_taken_name()
{
    test::TemporaryStore db;
    db->create_playlist(QStringLiteral("Daily"));
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, db->create_playlist(QStringLiteral("Daily")));
    QCOMPARE(scalar(db.store(), "SELECT COUNT(*) FROM playlists"), 1);
    db->create_playlist(QStringLiteral("daily")); // case-sensitive in the database
}

void TestStorePlaylists::rename_playlist_data()
{
    QTest::addColumn<QString>("new_name");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QString>("stored");

    // The surrounding spaces and the tab are removed before the name is stored.
    QTest::newRow("trimmed") << "  Warm-up \t" << true << "Warm-up";
    // Names are compared without regard to case when renaming, so "MORNING" matches the playlist's
    // own current name. The playlist itself must be left out of that comparison, or a change of
    // case alone would be refused.
    QTest::newRow("own name in other case") << "MORNING" << true << "MORNING";
    // Three spaces trim down to an empty name, which is refused and leaves the stored one as it
    // was.
    QTest::newRow("empty") << "   " << false << "Morning";
    // Archived playlists still hold on to their names. This check is stricter than creation, where
    // a name differing only in case is accepted.
    QTest::newRow("taken by archived, other case") << "old SET" << false << "Morning";
    QTest::newRow("taken") << "Evening" << false << "Morning";
}

void TestStorePlaylists::rename_playlist()
{
    QFETCH(QString, new_name);
    QFETCH(bool, renamed);
    QFETCH(QString, stored);
    test::TemporaryStore db;
    const qint64 id = db->create_playlist(QStringLiteral("Morning")).id;
    db->create_playlist(QStringLiteral("Evening"));
    db->archive_playlist(db->create_playlist(QStringLiteral("Old Set")).id);

    QCOMPARE(db->rename_playlist(id, new_name), renamed);
    QCOMPARE(db->get_playlist(id)->name, stored);
    // Renaming an unknown playlist reports false and does not throw.
    QCOMPARE(db->rename_playlist(9999, QStringLiteral("Anything")), false);
}

void TestStorePlaylists::added_entries_copy_settings()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    // Zero minutes is a real value. It has to be copied as 0 and not mistaken for a missing one,
    // which would become 10.
    store.update_practice_time(asset, 0);
    store.update_metronome_everywhere(asset, 80, QString()); // empty subdivision
    const qint64 plain = insert_link(store, QStringLiteral("b"));
    // With these three columns NULL, the new entry has nothing to copy and must fall back to 10
    // minutes, 60 bpm and "quarter".
    execute(store,
            "UPDATE assets SET practice_time = NULL, default_bpm = NULL, metronome_subdivision = "
            "NULL WHERE id = ?",
            plain);
    const qint64 collection = store.create_collection(QStringLiteral("C"), {}).id;
    store.update_collection_metronome(collection, 100, QStringLiteral("eighth"));
    const qint64 playlist = store.create_playlist(QStringLiteral("P")).id;

    // Repeats are kept here, unlike in a collection, so asset gets two entries. The unknown 4242
    // also gets one, filled with the fallback values.
    store.add_to_playlist(playlist, {asset, asset, plain, 4242});
    store.add_to_playlist(playlist, {collection}, QStringLiteral("collection"));
    // An unknown item type adds nothing and does not throw. The total is 4 + 1 + 0 = 5.
    store.add_to_playlist(playlist, {asset}, QStringLiteral("bogus"));

    const std::vector<PlaylistItem> items = store.playlist_items(playlist);
    QCOMPARE(items.size(), 5u);
    struct Expected {
        int minutes;
        int bpm;
        const char* subdivision;
    };
    // In playlist order: asset twice, where the empty subdivision turns into "quarter", then
    // plain, then 4242, then the collection with its default 10 minutes and its own 100 bpm in
    // eighths.
    const Expected expected[] = {{0, 80, "quarter"},
                                 {0, 80, "quarter"},
                                 {10, 60, "quarter"},
                                 {10, 60, "quarter"},
                                 {10, 100, "eighth"}};
    for (int i = 0; i < 5; ++i) {
        // The entry is read again by id because playlist_items fills in a missing practice time
        // from the asset or collection, which would hide a value that was not copied.
        const PlaylistItem item = *store.get_playlist_item(items[i].id);
        QCOMPARE(item.position, i);
        QCOMPARE(item.settings.practice_time, expected[i].minutes);
        QCOMPARE(item.settings.bpm, expected[i].bpm);
        QCOMPARE(item.settings.subdivision, QString::fromLatin1(expected[i].subdivision));
        QCOMPARE(item.settings.time_signature, std::nullopt);
        QCOMPARE(item.notes, std::nullopt);
    }
    QCOMPARE(items[4].item_type, QStringLiteral("collection"));
}

void TestStorePlaylists::add_to_unknown_playlist_adds_nothing()
{
    test::TemporaryStore db;
    const qint64 asset = insert_link(db.store(), QStringLiteral("a"));
    // The unknown playlist is reported as a ValueError, not as a database error, and neither of
    // the two entries is written.
    QVERIFY_THROWS_EXCEPTION(ValueError, db->add_to_playlist(777, {asset, asset}));
    QCOMPARE(scalar(db.store(), "SELECT COUNT(*) FROM playlist_items"), 0);
}

void TestStorePlaylists::entries_carry_their_asset_or_collection()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    const qint64 gone = insert_link(store, QStringLiteral("gone"));
    const qint64 collection = store.create_collection(QStringLiteral("C"), {}).id;
    store.update_practice_time(asset, 25);
    store.update_collection_practice_time(collection, 7);
    const qint64 playlist = store.create_playlist(QStringLiteral("P")).id;
    store.add_to_playlist(playlist, {asset, gone});
    store.add_to_playlist(playlist, {collection}, QStringLiteral("collection"));
    // Adding the entries copied the times into them. Clearing the copies forces the listing to
    // look the minutes up from the asset or collection.
    execute(store, "UPDATE playlist_items SET practice_time = NULL");
    // Deleting the row directly leaves the playlist entry in place, pointing at an asset that is
    // gone.
    execute(store, "DELETE FROM assets WHERE id = ?", gone);

    const std::vector<PlaylistItem> items = store.playlist_items(playlist);
    QCOMPARE(items.size(), 3u);
    QCOMPARE(items[0].asset->name, QStringLiteral("a"));
    QCOMPARE(items[0].collection, std::nullopt);
    QCOMPARE(items[0].settings.practice_time, 25); // filled in from the asset
    // The entry without its asset is still listed, but there is nothing to attach and no time to
    // fill in.
    QCOMPARE(items[1].asset, std::nullopt);
    QCOMPARE(items[1].settings.practice_time, std::nullopt);
    QCOMPARE(items[2].collection->name, QStringLiteral("C"));
    QCOMPARE(items[2].asset, std::nullopt);
    QCOMPARE(items[2].settings.practice_time, 7);

    // The fill-in belongs to the listing only.
    const PlaylistItem stored = *store.get_playlist_item_by_id(items[0].id);
    QCOMPARE(stored.settings.practice_time, std::nullopt);
    QCOMPARE(stored.asset->id, asset);
    // All three rows are still NULL, so listing the entries did not write the filled-in minutes
    // back.
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM playlist_items WHERE practice_time IS NULL"), 3);
    QCOMPARE(store.get_playlist_item_by_id(9999), std::nullopt);
    QVERIFY(store.playlist_items(9999).empty());
}

void TestStorePlaylists::delete_renumbers_every_playlist()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    const qint64 p1 = store.create_playlist(QStringLiteral("P1")).id;
    const qint64 p2 = store.create_playlist(QStringLiteral("P2")).id;
    store.add_to_playlist(p1, {asset, asset, asset});
    store.add_to_playlist(p2, {asset, asset});
    store.archive_playlist(p2);
    // Gaps such as a deleted asset leaves behind, in both playlists; the archived one's entries
    // also stand in the table in the opposite of their playlist order.
    execute(store, "UPDATE playlist_items SET position = position * 5 + 3");
    // The first update turns positions 0, 1, 2 of P1 into 3, 8, 13 and 0, 1 of P2 into 3, 8. This
    // one makes those of P2 97 and 92, so its second row now comes first in the playlist.
    execute(store, "UPDATE playlist_items SET position = 100 - position WHERE playlist_id = ?", p2);
    const std::vector<qint64> e1 = entry_ids(store, p1);
    const std::vector<qint64> e2 = entry_ids(store, p2);

    // Only P1 loses an entry, and 9999 is ignored, yet P2 is renumbered too, from 92 and 97 to 0
    // and 1. The renumbering must follow the positions: going by row order would swap the two
    // entries of P2.
    store.delete_playlist_items({e1[1], 9999});

    QCOMPARE(entry_ids(store, p1), (std::vector<qint64>{e1[0], e1[2]}));
    QCOMPARE(positions(store, p1), (std::vector<int>{0, 1}));
    QCOMPARE(entry_ids(store, p2), e2);
    QCOMPARE(positions(store, p2), (std::vector<int>{0, 1}));
}

void TestStorePlaylists::reorder_playlist_item_data()
{
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("new_pos");
    QTest::addColumn<QString>("order");

    // The target is the index in the finished list. Taking A out leaves BCD, and putting it back
    // at index 2 gives BCAD.
    QTest::newRow("first to 2") << 0 << 2 << "BCAD";
    QTest::newRow("last to 0") << 3 << 0 << "DABC";
    // A target below zero is clamped to 0, so C moves to the front.
    QTest::newRow("negative") << 2 << -5 << "CABD";
    // A target past the end is clamped to the last place, index 3 here.
    QTest::newRow("past the end") << 0 << 99 << "BCDA";
    QTest::newRow("same place") << 1 << 1 << "ABCD";
}

void TestStorePlaylists::reorder_playlist_item()
{
    QFETCH(int, moved);
    QFETCH(int, new_pos);
    QFETCH(QString, order);
    test::TemporaryStore db;
    Store& store = db.store();
    std::vector<qint64> assets;
    for (const char* name : {"A", "B", "C", "D"})
        assets.push_back(insert_link(store, QString::fromLatin1(name)));
    const qint64 playlist = store.create_playlist(QStringLiteral("P")).id;
    store.add_to_playlist(playlist, assets);
    // The stored positions become 0, 3, 6, 9, so a target of 2 has to be read as a place in the
    // list and not as a stored position.
    execute(store, "UPDATE playlist_items SET position = position * 3"); // gaps

    // The row gives an index into the current listing, which is turned into an entry id here. The
    // call after it uses an unknown entry and must change nothing.
    store.reorder_playlist_item(entry_ids(store, playlist)[moved], new_pos);
    store.reorder_playlist_item(9999, 0);

    QString names;
    for (const PlaylistItem& item : store.playlist_items(playlist))
        names += item.asset->name;
    QCOMPARE(names, order);
    // The gaps are closed as well, even in the row where the entry stays in the same place.
    QCOMPARE(positions(store, playlist), (std::vector<int>{0, 1, 2, 3}));
}

void TestStorePlaylists::entry_updates_and_reassignment()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    const qint64 other = insert_link(store, QStringLiteral("b"));
    const qint64 collection = store.create_collection(QStringLiteral("C"), {}).id;
    const qint64 playlist = store.create_playlist(QStringLiteral("P")).id;
    store.add_to_playlist(playlist, {asset});
    store.add_to_playlist(playlist, {collection}, QStringLiteral("collection"));
    const std::vector<qint64> entries = entry_ids(store, playlist);

    store.update_playlist_item_time(entries[0], 12);
    store.update_playlist_item_practice_time(entries[1], 4);
    store.update_playlist_item_notes(entries[0], QStringLiteral("bar 12"));
    QVERIFY(store.reassign_playlist_item_asset(entries[0], other));
    // The three refusals cover an unknown asset, an entry that holds a collection and an unknown
    // entry. Each returns false, and the checks below confirm that the entries keep what they
    // pointed at.
    QVERIFY(!store.reassign_playlist_item_asset(entries[0], 9999));
    QVERIFY(!store.reassign_playlist_item_asset(entries[1], other)); // a collection entry
    QVERIFY(!store.reassign_playlist_item_asset(9999, other));

    const PlaylistItem first = *store.get_playlist_item(entries[0]);
    QCOMPARE(first.item_id, other);
    QCOMPARE(first.settings.practice_time, 12);
    QCOMPARE(first.notes, QStringLiteral("bar 12"));
    QCOMPARE(first.asset, std::nullopt); // no attachment from this lookup
    QCOMPARE(store.get_playlist_item(entries[1])->item_id, collection);
    QCOMPARE(store.get_playlist_item(entries[1])->settings.practice_time, 4);
    // The 12 minutes belong to the entry. The asset it was made from keeps its own default of 10.
    QCOMPARE(store.get_asset(asset)->settings.practice_time, 10);
}

void TestStorePlaylists::delete_playlist_keeps_assets()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    const qint64 collection = store.create_collection(QStringLiteral("C"), {asset}).id;
    const qint64 playlist = store.create_playlist(QStringLiteral("P")).id;
    const qint64 kept = store.create_playlist(QStringLiteral("Kept")).id;
    store.add_to_playlist(playlist, {asset, asset});
    store.add_to_playlist(playlist, {collection}, QStringLiteral("collection"));
    store.add_to_playlist(kept, {asset});

    // Three of the four entries belong to this playlist and go with it. The same asset's entry in
    // "Kept" stays, as do the asset, the collection and its membership.
    store.delete_playlist(playlist);

    QCOMPARE(store.get_playlist(playlist), std::nullopt);
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM playlist_items"), 1);
    QVERIFY(store.get_asset(asset));
    QCOMPARE(store.get_collection_items(collection).size(), 1u);
}

KORVANE_TEST_MAIN(TestStorePlaylists)
#include "tst_store_playlists.moc"
