// Library assets: adding files and links, lookups, updates pushed into playlist entries,
// deletion and usage.

#include "core/database/asset_usage.h"
#include "core/database/store.h"
#include "core/errors.h"
#include "store_test_helpers.h"
#include "support/test_environment.h"

#include <QDir>

using namespace korvane;
using test::execute;
using test::insert_entry;
using test::insert_link;
using test::insert_playlist;
using test::scalar;

class TestStoreAssets : public QObject {
    Q_OBJECT

private slots:
    void add_assets_names_and_kinds_data();
    void add_assets_names_and_kinds();
    void add_assets_skips_paths_already_known();
    void add_asset_keeps_existing_link();
    void lookups_by_path();
    void list_assets_newest_first();
    void list_assets_orders_ties_and_missing_times_like_sql();
    void update_asset_url_data();
    void update_asset_url();
    void update_asset_url_refuses_a_taken_url();
    void delete_asset_removes_every_reference();
    void delete_unknown_asset_changes_nothing();
    void usage_lists_unarchived_playlists_once();
    void defaults_pushed_into_asset_entries_data();
    void defaults_pushed_into_asset_entries();
    void timer_mode_update_reopens_connections();
    void awkward_text_round_trips_data();
    void awkward_text_round_trips();
};

void TestStoreAssets::add_assets_names_and_kinds_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");

    QTest::newRow("plain") << "Scales.pdf"
                           << "Scales"
                           << "application/pdf";
    QTest::newRow("dotted") << "Etude.No1.pdf"
                            << "Etude.No1"
                            << "application/pdf";
    QTest::newRow("dot-leading") << ".hidden"
                                 << ".hidden"
                                 << "application/octet-stream";
    QTest::newRow("trailing dot") << "notes."
                                  << "notes."
                                  << "application/octet-stream";
    QTest::newRow("capital suffix") << "Solo.GPX"
                                    << "Solo"
                                    << "application/x-guitar-pro";
}

void TestStoreAssets::add_assets_names_and_kinds()
{
    QFETCH(QString, file_name);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    test::TemporaryStore db;
    const QString path = db.dir() + QStringLiteral("/") + file_name;

    const std::vector<Asset> added = db->add_assets({path});

    QCOMPARE(added.size(), 1u);
    const Asset& asset = added.front();
    QCOMPARE(asset.name, name);
    QCOMPARE(asset.path, path);
    QCOMPARE(asset.kind, kind);
    QVERIFY(asset.id > 0);
    QVERIFY(asset.created_at.has_value());
    QCOMPARE(asset.notes, std::nullopt);
    QCOMPARE(asset.settings.practice_time, 10);
    QCOMPARE(asset.settings.bpm, 60);
    QCOMPARE(asset.settings.subdivision, QStringLiteral("quarter"));
    QCOMPARE(asset.settings.time_signature, QStringLiteral("4/4"));
    QCOMPARE(asset.settings.timer_mode, QStringLiteral("countdown"));
    QCOMPARE(db->get_asset(asset.id)->path, path);
}

void TestStoreAssets::add_assets_skips_paths_already_known()
{
    test::TemporaryStore db;
    QDir::setCurrent(db.dir());
    const QString a = db.dir() + QStringLiteral("/a.pdf");
    const QString b = db.dir() + QStringLiteral("/b.mp3");

    // The relative and the untidy spelling name the same file as the absolute one.
    const std::vector<Asset> added =
        db->add_assets({QStringLiteral("b.mp3"), a, QStringLiteral("./sub/../a.pdf"), b});
    QCOMPARE(added.size(), 2u);
    QCOMPARE(added[0].path, b);
    QCOMPARE(added[1].path, a);

    QVERIFY(db->add_assets({a, b}).empty());
    QCOMPARE(db->count_assets(), 2);
    const QString c = db.dir() + QStringLiteral("/c.wav");
    const std::vector<Asset> more = db->add_assets({a, c});
    QCOMPARE(more.size(), 1u);
    QCOMPARE(more[0].path, c);
}

void TestStoreAssets::add_asset_keeps_existing_link()
{
    test::TemporaryStore db;
    const QString url = QStringLiteral("https://example.org/lesson ");
    const std::optional<Asset> added =
        db->add_asset(QStringLiteral("Lesson"), url, QStringLiteral("url"), QStringLiteral("n"));
    QVERIFY(added);
    QCOMPARE(added->path, url); // stored exactly as given
    QCOMPARE(added->kind, QStringLiteral("url"));
    QCOMPARE(added->notes, QStringLiteral("n"));
    QCOMPARE(added->settings.practice_time, 10);

    QCOMPARE(db->add_asset(QStringLiteral("Other"), url), std::nullopt);
    QCOMPARE(db->count_assets(), 1);
    QCOMPARE(db->get_asset(added->id)->name, QStringLiteral("Lesson"));
}

void TestStoreAssets::lookups_by_path()
{
    test::TemporaryStore db;
    QDir::setCurrent(db.dir());
    const QString a = db.dir() + QStringLiteral("/a.pdf");
    const QString b = db.dir() + QStringLiteral("/b.pdf");
    const std::vector<Asset> added = db->add_assets({a, b});

    const std::vector<qint64> ids =
        db->get_assets_by_paths({b, QStringLiteral("missing.pdf"), QStringLiteral("a.pdf")});
    QCOMPARE(ids, (std::vector<qint64>{added[1].id, added[0].id}));

    QCOMPARE(db->get_asset_by_path(QStringLiteral("  ") + a + QStringLiteral("\n"))->id,
             added[0].id);
    QCOMPARE(db->get_asset_by_path(QStringLiteral(" \t ")), std::nullopt);
    QCOMPARE(db->get_asset_by_path(QStringLiteral("a.pdf")), std::nullopt); // exact match only
    QCOMPARE(db->get_asset(424242), std::nullopt);
}

void TestStoreAssets::list_assets_newest_first()
{
    test::TemporaryStore db;
    const qint64 old = insert_link(db.store(), QStringLiteral("old"));
    const qint64 newest = insert_link(db.store(), QStringLiteral("newest"));
    const qint64 middle = insert_link(db.store(), QStringLiteral("middle"));
    execute(db.store(), "UPDATE assets SET created_at = '2024-01-01 10:00:00' WHERE id = ?", old);
    execute(db.store(), "UPDATE assets SET created_at = '2024-03-01 10:00:00' WHERE id = ?",
            newest);
    execute(db.store(), "UPDATE assets SET created_at = '2024-02-01 10:00:00' WHERE id = ?",
            middle);

    const std::vector<Asset> listed = db->list_assets();
    QCOMPARE(listed.size(), 3u);
    QCOMPARE(listed[0].id, newest);
    QCOMPARE(listed[1].id, middle);
    QCOMPARE(listed[2].id, old);
    QCOMPARE(listed[0].created_at, QDateTime(QDate(2024, 3, 1), QTime(10, 0), QTimeZone::utc()));
}

void TestStoreAssets::list_assets_orders_ties_and_missing_times_like_sql()
{
    test::TemporaryStore db;
    const char* times[] = {
        "2024-01-01 10:00:00", nullptr, "2024-05-01 10:00:00", "2024-01-01 10:00:00",
        "2023-12-31 23:59:59", nullptr, "2024-05-01 10:00:00", "2024-01-01 10:00:01"};
    for (const char* time : times) {
        const qint64 id = insert_link(db.store(), QString::number(db->count_assets()));
        if (time)
            execute(db.store(), "UPDATE assets SET created_at = ? WHERE id = ?", time, id);
        else
            execute(db.store(), "UPDATE assets SET created_at = NULL WHERE id = ?", id);
    }
    std::vector<qint64> expected;
    {
        Session s = db->session();
        SQLite::Statement ordered =
            s.query("SELECT id FROM assets ORDER BY created_at DESC, id DESC");
        while (ordered.executeStep())
            expected.push_back(ordered.getColumn(0).getInt64());
    }
    QCOMPARE(test::fields(db->list_assets(), &Asset::id), expected);
}

void TestStoreAssets::update_asset_url_data()
{
    QTest::addColumn<QString>("new_url");
    QTest::addColumn<QString>("stored");

    const QString own = QStringLiteral("https://example.org/a");
    QTest::newRow("trimmed") << " https://example.org/new  "
                             << "https://example.org/new";
    QTest::newRow("own path") << own << own;
    QTest::newRow("empty") << "" << own;
    QTest::newRow("blank") << "   " << own;
}

void TestStoreAssets::update_asset_url()
{
    QFETCH(QString, new_url);
    QFETCH(QString, stored);
    test::TemporaryStore db;
    const qint64 id = db->add_asset(QStringLiteral("A"), QStringLiteral("https://example.org/a"),
                                    QStringLiteral("url"))
                          ->id;

    db->update_asset_url(id, new_url);

    const Asset asset = *db->get_asset(id);
    QCOMPARE(asset.path, stored);
    QCOMPARE(asset.name, QStringLiteral("A"));
    QCOMPARE(asset.kind, QStringLiteral("url"));
    db->update_asset_url(id + 100, QStringLiteral("https://example.org/x")); // unknown: no-op
    QCOMPARE(db->count_assets(), 1);
}

void TestStoreAssets::update_asset_url_refuses_a_taken_url()
{
    test::TemporaryStore db;
    const qint64 a = insert_link(db.store(), QStringLiteral("Alpha"));
    const qint64 b = insert_link(db.store(), QStringLiteral("Beta"));
    const QString taken = db->get_asset(b)->path;

    try {
        db->update_asset_url(a, QStringLiteral(" ") + taken);
        QFAIL("a taken URL was accepted");
    } catch (const ValueError& error) {
        QCOMPARE(error.message(), QStringLiteral("URL already exists in library as 'Beta'."));
    }
    QCOMPARE(db->get_asset(a)->path, QStringLiteral("https://example.org/Alpha"));
}

void TestStoreAssets::delete_asset_removes_every_reference()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 gone = insert_link(store, QStringLiteral("gone"));
    const qint64 kept = insert_link(store, QStringLiteral("kept"));
    const qint64 collection = store.create_collection(QStringLiteral("C"), {kept, gone}).id;
    store.add_asset_tag(gone, QStringLiteral("song"));
    store.save_window_snapshot(QStringLiteral("asset"), gone, QStringLiteral("[]"),
                               QStringLiteral("default"));
    const qint64 p1 = insert_playlist(store, QStringLiteral("P1"));
    const qint64 p2 = insert_playlist(store, QStringLiteral("P2"), true);
    insert_entry(store, p1, QStringLiteral("asset"), gone, 0);
    const qint64 kept_entry = insert_entry(store, p1, QStringLiteral("asset"), kept, 1);
    insert_entry(store, p2, QStringLiteral("asset"), gone, 0);
    // A collection entry that happens to carry the same id is not the asset's.
    const qint64 same_id = insert_entry(store, p2, QStringLiteral("collection"), gone, 1);

    store.delete_asset(gone);

    QCOMPARE(store.get_asset(gone), std::nullopt);
    QCOMPARE(scalar(store,
                    "SELECT COUNT(*) FROM playlist_items WHERE item_type = 'asset' AND "
                    "item_id = ?",
                    gone),
             0);
    QCOMPARE(scalar(store, "SELECT position FROM playlist_items WHERE id = ?", kept_entry), 1);
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM playlist_items WHERE id = ?", same_id), 1);
    QCOMPARE(store.get_collection_items(collection).size(), 1u);
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM asset_tags WHERE asset_id = ?", gone), 0);
    QVERIFY(store.get_window_snapshot(QStringLiteral("asset"), gone, QStringLiteral("default")));
}

void TestStoreAssets::delete_unknown_asset_changes_nothing()
{
    test::TemporaryStore db;
    const qint64 playlist = insert_playlist(db.store(), QStringLiteral("P"));
    insert_entry(db.store(), playlist, QStringLiteral("asset"), 77, 0); // dangling entry

    db->delete_asset(77);

    QCOMPARE(scalar(db.store(), "SELECT COUNT(*) FROM playlist_items"), 1);
}

void TestStoreAssets::usage_lists_unarchived_playlists_once()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    const qint64 other = insert_link(store, QStringLiteral("b"));
    const qint64 in_c1 = store.create_collection(QStringLiteral("beta"), {asset}).id;
    store.create_collection(QStringLiteral("Alpha"), {other, asset});
    store.create_collection(QStringLiteral("Unrelated"), {other});
    const qint64 twice = insert_playlist(store, QStringLiteral("zed"));
    insert_entry(store, twice, QStringLiteral("asset"), asset, 0);
    insert_entry(store, twice, QStringLiteral("asset"), asset, 1);
    const qint64 upper = insert_playlist(store, QStringLiteral("Morning"));
    insert_entry(store, upper, QStringLiteral("asset"), asset, 0);
    const qint64 archived = insert_playlist(store, QStringLiteral("Archived"), true);
    insert_entry(store, archived, QStringLiteral("asset"), asset, 0);
    insert_entry(store, archived, QStringLiteral("collection"), in_c1, 1);
    const qint64 via = insert_playlist(store, QStringLiteral("via collection"));
    insert_entry(store, via, QStringLiteral("collection"), in_c1, 0);
    insert_entry(store, via, QStringLiteral("collection"), in_c1, 1);
    insert_entry(store, via, QStringLiteral("asset"), other, 2);

    const AssetUsage usage = store.get_asset_usage(asset);
    QCOMPARE(usage.collections, (QStringList{"Alpha", "beta"}));
    QCOMPARE(usage.playlists, (QStringList{"Morning", "zed"}));
    QCOMPARE(store.get_asset_playlists_via_collections(asset), QStringList{"via collection"});
    QCOMPARE(store.get_asset_usage(9999).playlists, QStringList());
    const qint64 unused = insert_link(store, QStringLiteral("c"));
    QCOMPARE(store.get_asset_playlists_via_collections(unused), QStringList());

    // Read for many assets at once, each says the same as its single reads.
    const QHash<qint64, AssetUsageDetails> all =
        read_assets_usage(store, {asset, other, unused, 9999});
    QCOMPARE(all.size(), 4);
    for (const qint64 id : {asset, other, unused}) {
        QCOMPARE(all[id].usage.collections, store.get_asset_usage(id).collections);
        QCOMPARE(all[id].usage.playlists, store.get_asset_usage(id).playlists);
        QCOMPARE(all[id].playlists_via_collections, store.get_asset_playlists_via_collections(id));
        QCOMPARE(all[id].kind, QStringLiteral("url"));
    }
    QCOMPARE(all[9999].kind, std::nullopt);
}

void TestStoreAssets::defaults_pushed_into_asset_entries_data()
{
    QTest::addColumn<bool>("asset_exists");
    QTest::newRow("asset in library") << true;
    QTest::newRow("asset already deleted") << false;
}

void TestStoreAssets::defaults_pushed_into_asset_entries()
{
    QFETCH(bool, asset_exists);
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    const qint64 collection = store.create_collection(QStringLiteral("C"), {asset}).id;
    const qint64 live = insert_playlist(store, QStringLiteral("live"));
    const qint64 archived = insert_playlist(store, QStringLiteral("archived"), true);
    const qint64 e1 = insert_entry(store, live, QStringLiteral("asset"), asset, 0);
    const qint64 e2 = insert_entry(store, archived, QStringLiteral("asset"), asset, 0);
    // Neither a collection entry holding the asset nor one sharing its id is touched.
    const qint64 holder = insert_entry(store, live, QStringLiteral("collection"), collection, 1);
    const qint64 same_id = insert_entry(store, live, QStringLiteral("collection"), asset, 2);
    if (!asset_exists)
        execute(store, "DELETE FROM assets WHERE id = ?", asset);

    store.update_metronome_everywhere(asset, 92, QStringLiteral("triplet"));
    store.update_asset_time_signature(asset, QStringLiteral("7/8"));

    for (const qint64 entry : {e1, e2}) {
        const std::optional<PlaylistItem> item = store.get_playlist_item(entry);
        QCOMPARE(item->settings.bpm, 92);
        QCOMPARE(item->settings.subdivision, QStringLiteral("triplet"));
        QCOMPARE(item->settings.time_signature, QStringLiteral("7/8"));
    }
    for (const qint64 entry : {holder, same_id}) {
        const std::optional<PlaylistItem> item = store.get_playlist_item(entry);
        QCOMPARE(item->settings.bpm, std::nullopt);
        QCOMPARE(item->settings.time_signature, std::nullopt);
    }
    if (asset_exists) {
        const Asset updated = *store.get_asset(asset);
        QCOMPARE(updated.settings.bpm, 92);
        QCOMPARE(updated.settings.subdivision, QStringLiteral("triplet"));
        QCOMPARE(updated.settings.time_signature, QStringLiteral("7/8"));
    }
    QCOMPARE(store.get_collection(collection)->settings.bpm, 60);
}

void TestStoreAssets::timer_mode_update_reopens_connections()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const qint64 asset = insert_link(store, QStringLiteral("a"));
    store.update_practice_time(asset, 25);
    store.update_asset_notes(asset, QStringLiteral("slowly"));
    // A temporary table lives only as long as the connection that made it.
    execute(store, "CREATE TEMP TABLE connection_marker (x)");
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM temp.sqlite_master"), 1);

    store.update_asset_timer_mode(asset, QStringLiteral("stopwatch"));

    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM temp.sqlite_master"), 0);
    QCOMPARE(scalar(store, "PRAGMA foreign_keys"), 1);
    const Asset updated = *store.get_asset(asset);
    QCOMPARE(updated.settings.timer_mode, QStringLiteral("stopwatch"));
    QCOMPARE(updated.settings.practice_time, 25);
    QCOMPARE(updated.notes, QStringLiteral("slowly"));
}

void TestStoreAssets::awkward_text_round_trips_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes and SQL") << "O'Brien \"Blues\"; DROP TABLE assets; --";
    QTest::newRow("emoji") << QStringLiteral("Riff \U0001F3B8\U0001F525 \u200D end");
    QTest::newRow("right-to-left") << QStringLiteral("\u05e9\u05d9\u05e8 \u0644\u062d\u0646");
    QTest::newRow("10000 characters") << QString(10000, QChar(u'\u00e9'));
    QTest::newRow("control characters") << QStringLiteral("tab\tline\nnul-less\r");
}

void TestStoreAssets::awkward_text_round_trips()
{
    QFETCH(QString, text);
    test::TemporaryStore db;
    Store& store = db.store();
    const QString path = db.dir() + QStringLiteral("/") + text + QStringLiteral(".pdf");

    const Asset file = store.add_assets({path}).at(0);
    const Asset link = *store.add_asset(text, QStringLiteral("https://x.org/") + text,
                                        QStringLiteral("url"), text);
    const Collection collection = store.create_collection(text, {file.id});
    store.update_collection_notes(collection.id, text);
    store.add_collection_tag(collection.id, text);
    db.reopen(); // `store` is gone from here on

    QCOMPARE(db->get_asset_by_path(path)->name, text);
    QCOMPARE(db->get_asset(file.id)->path, path);
    const Asset read_link = *db->get_asset(link.id);
    QCOMPARE(read_link.name, text);
    QCOMPARE(read_link.notes, text);
    QCOMPARE(read_link.path, QStringLiteral("https://x.org/") + text);
    QCOMPARE(db->get_collection_by_name(text)->notes, text);
    QCOMPARE(db->get_collection_tags(collection.id), QStringList{text});
}

KORVANE_TEST_MAIN(TestStoreAssets)
#include "tst_store_assets.moc"
