// Saved window layouts and timer positions, learned application identities, and the rename of
// an application inside stored layouts.

#include "core/database/store.h"
#include "core/json_text.h"
#include "store_test_helpers.h"
#include "support/test_environment.h"

using namespace korvane;
using nlohmann::ordered_json;
using test::execute;
using test::scalar;

namespace {

const QString ASSET = QStringLiteral("asset");
const QString COLLECTION = QStringLiteral("collection");
const QString DEFAULT = QStringLiteral("default");
const QString TIMER = QStringLiteral("compact_timer");

} // namespace

// Each slot opens its own TemporaryStore, so the row counts it checks cover only what that slot
// wrote. Where a test has to tell a fresh write from an old one, it sets the stored times back to
// 2024-01-01 with plain SQL and then looks at which times moved.
class TestStoreSnapshots : public QObject {
    Q_OBJECT

private slots:
    void save_twice_keeps_one_row();
    void named_and_unnamed_keys_are_separate();
    void app_identity_round_trip();
    void rename_app_in_asset_snapshots();
    void rename_app_in_collection_snapshots();
};

void TestStoreSnapshots::save_twice_keeps_one_row()
{
    test::TemporaryStore db;
    const WindowSnapshot first = db->save_window_snapshot(ASSET, 3, QStringLiteral("[1]"), DEFAULT);
    QCOMPARE(first.snapshot_data, QStringLiteral("[1]"));
    QVERIFY(first.created_at.has_value());
    // Both times are set back so that the next save has a known starting point. Without this the
    // two saves could carry the same time, and neither the kept created_at nor the newer
    // updated_at could be told apart.
    execute(db.store(),
            "UPDATE window_snapshots SET created_at = '2024-01-01 00:00:00', updated_at = "
            "'2024-01-01 00:00:00'");

    const WindowSnapshot second =
        db->save_window_snapshot(ASSET, 3, QStringLiteral("[2]"), DEFAULT);

    // The same id together with a count of one shows that a second save under (asset, 3, default)
    // updates the existing row instead of adding another.
    QCOMPARE(second.id, first.id);
    QCOMPARE(scalar(db.store(), "SELECT COUNT(*) FROM window_snapshots"), 1);
    const WindowSnapshot stored = *db->get_window_snapshot(ASSET, 3, DEFAULT);
    QCOMPARE(stored.snapshot_data, QStringLiteral("[2]"));
    // The stored text names no time zone; it has to be read back as UTC.
    QCOMPARE(stored.created_at, QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
    QVERIFY(*stored.updated_at > *stored.created_at);
    // The record returned by the save must agree with what a later read finds, so callers can use
    // it without reading again.
    QCOMPARE(second.updated_at, stored.updated_at);
}

void TestStoreSnapshots::named_and_unnamed_keys_are_separate()
{
    test::TemporaryStore db;
    // Leaving out the name is a key of its own, not a short form of "default". Type, id and name
    // together select a row, which is why three saves with id 5 can coexist.
    db->save_window_snapshot(ASSET, 5, QStringLiteral("unnamed"));
    db->save_window_snapshot(ASSET, 5, QStringLiteral("named"), DEFAULT);
    db->save_window_snapshot(COLLECTION, 5, QStringLiteral("collection"), DEFAULT);

    QCOMPARE(db->get_window_snapshot(ASSET, 5)->snapshot_data, QStringLiteral("unnamed"));
    QCOMPARE(db->get_window_snapshot(ASSET, 5, DEFAULT)->snapshot_data, QStringLiteral("named"));
    QCOMPARE(db->get_window_snapshot(ASSET, 5, TIMER), std::nullopt);
    QCOMPARE(db->get_window_snapshot(ASSET, 6, DEFAULT), std::nullopt);

    // Only the unnamed row may go; the named asset row and the collection row with the same id are
    // checked below. The second delete has no row to hit and must pass without an exception.
    db->delete_window_snapshot(ASSET, 5);
    db->delete_window_snapshot(ASSET, 99, DEFAULT);
    QCOMPARE(db->get_window_snapshot(ASSET, 5), std::nullopt);
    QVERIFY(db->get_window_snapshot(ASSET, 5, DEFAULT));
    QVERIFY(db->get_window_snapshot(COLLECTION, 5, DEFAULT));
}

void TestStoreSnapshots::app_identity_round_trip()
{
    test::TemporaryStore db;
    QCOMPARE(db->get_app_identity(QStringLiteral("vlc.exe")), std::nullopt);
    ordered_json first = {{"process_name", "vlc.exe"}, {"source", "name_match"}};
    db->save_app_identity(QStringLiteral("vlc.exe"), first);
    execute(db.store(), "UPDATE app_launch_identity SET created_at = '2024-01-01 00:00:00', "
                        "last_confirmed_at = '2024-01-01 00:00:00'");

    // The second identity swaps the member order and adds characters outside ASCII, so the text
    // check at the end can show that the new value replaces the old one whole and keeps its own
    // order.
    const ordered_json second = {{"source", "window_diff"},
                                 {"process_name", "Caf\u00e9 \U0001F3B5.exe"}};
    db->save_app_identity(QStringLiteral("vlc.exe"), second);

    QCOMPARE(scalar(db.store(), "SELECT COUNT(*) FROM app_launch_identity"), 1);
    // SQLite yields 1 for a true comparison, so the time checks can go through the same integer
    // helper as the count. created_at must stay, while last_confirmed_at must move forward.
    QCOMPARE(scalar(db.store(), "SELECT created_at = '2024-01-01 00:00:00' FROM "
                                "app_launch_identity"),
             1);
    QCOMPARE(scalar(db.store(), "SELECT last_confirmed_at > '2024-01-01 00:00:00' FROM "
                                "app_launch_identity"),
             1);
    QVERIFY(*db->get_app_identity(QStringLiteral("vlc.exe")) == second);
    Session s = db->session();
    SQLite::Statement text = s.query("SELECT identity_data FROM app_launch_identity");
    text.executeStep();
    QCOMPARE(sql::text(text.getColumn(0)),
             QStringLiteral(
                 R"({"source": "window_diff", "process_name": "Caf\u00e9 \ud83c\udfb5.exe"})"));
}

void TestStoreSnapshots::rename_app_in_asset_snapshots()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const QString dir = db.dir();
    const std::vector<Asset> assets =
        store.add_assets({dir + QStringLiteral("/Score.pdf"), dir + QStringLiteral("/Song.mp3"),
                          dir + QStringLiteral("/Gone.pdf")});
    const QString layout = QStringLiteral(
        R"([{"app": "Preview", "title": "Score", "x": 1.0, "extra": {"z": 1, "a": "\u00e9"}}, )"
        R"({"app": "preview", "title": ""}, {"app_display": "Preview", "app": "Other"}, 7])");
    // A timer position is a single object, not a list of windows, so its "app" must stay although
    // it equals the old name.
    const QString timer = QStringLiteral(R"({"app": "Preview", "compact_x": 100})");
    store.save_window_snapshot(ASSET, assets[0].id, layout, DEFAULT);
    store.save_window_snapshot(ASSET, assets[0].id, timer, TIMER);
    store.save_window_snapshot(ASSET, assets[1].id, layout, DEFAULT); // other extension
    store.save_window_snapshot(ASSET, assets[2].id, layout, DEFAULT);
    store.save_window_snapshot(QStringLiteral("playlist_item"), assets[0].id, layout, DEFAULT);
    // Text that cannot be parsed must be passed over without stopping the rename of the others.
    store.save_window_snapshot(ASSET, assets[0].id, QStringLiteral("not json"));
    store.delete_asset(assets[2].id); // its layout stays but no longer qualifies
    execute(store, "UPDATE window_snapshots SET updated_at = '2024-01-01 00:00:00'");

    // The extension is matched without regard to case: ".PDF" selects Score.pdf. The result counts
    // changed snapshots, here one of the six saved above.
    QCOMPARE(store.rename_app_in_snapshots(QStringLiteral("Preview"),
                                           QStringLiteral("Google Chrome"), QStringLiteral(".PDF")),
             1);

    const WindowSnapshot renamed = *store.get_window_snapshot(ASSET, assets[0].id, DEFAULT);
    QCOMPARE(
        renamed.snapshot_data,
        QStringLiteral(R"([{"app": "Google Chrome", "title": "Score", "x": 1.0, )"
                       R"("extra": {"z": 1, "a": "\u00e9"}}, {"app": "preview", "title": ""}, )"
                       R"({"app_display": "Preview", "app": "Other"}, 7])"));
    // An empty optional compares as less than any date, so this also fails if updated_at is
    // missing.
    QVERIFY(renamed.updated_at > QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
    QCOMPARE(store.get_window_snapshot(ASSET, assets[0].id, TIMER)->snapshot_data, timer);
    QCOMPARE(store.get_window_snapshot(ASSET, assets[1].id, DEFAULT)->snapshot_data, layout);
    QCOMPARE(store.get_window_snapshot(ASSET, assets[2].id, DEFAULT)->snapshot_data, layout);
    QCOMPARE(store.get_window_snapshot(QStringLiteral("playlist_item"), assets[0].id, DEFAULT)
                 ->snapshot_data,
             layout);
    // Six rows minus the renamed one leaves five: rows without a change must not be written at
    // all, or their updated_at would move.
    QCOMPARE(scalar(store, "SELECT COUNT(*) FROM window_snapshots WHERE updated_at = "
                           "'2024-01-01 00:00:00'"),
             5);
    // A repeated rename finds nothing, since the layout now says "Google Chrome" and the remaining
    // "preview" is not an exact match.
    QCOMPARE(store.rename_app_in_snapshots(QStringLiteral("Preview"),
                                           QStringLiteral("Google Chrome"), QStringLiteral(".pdf")),
             0);
}

void TestStoreSnapshots::rename_app_in_collection_snapshots()
{
    test::TemporaryStore db;
    Store& store = db.store();
    const std::vector<Asset> assets =
        store.add_assets({db.dir() + QStringLiteral("/a.mp3"), db.dir() + QStringLiteral("/b.Pdf"),
                          db.dir() + QStringLiteral("/c.mp3")});
    // One member with the extension is enough for a collection to qualify: a.mp3 does not match,
    // but b.Pdf does, again regardless of case.
    const qint64 holds_pdf =
        store.create_collection(QStringLiteral("Mixed"), {assets[0].id, assets[1].id}).id;
    const qint64 audio_only = store.create_collection(QStringLiteral("Audio"), {assets[2].id}).id;
    // This collection qualifies through b.Pdf, but its layout has no "Preview", so it must not add
    // to the returned count.
    const qint64 no_match =
        store.create_collection(QStringLiteral("Other apps"), {assets[1].id}).id;
    const QString layout = QStringLiteral(R"([{"app": "Music"}, {"app": "Preview"}])");
    store.save_window_snapshot(COLLECTION, holds_pdf, layout, DEFAULT);
    store.save_window_snapshot(COLLECTION, audio_only, layout, DEFAULT);
    store.save_window_snapshot(COLLECTION, no_match, QStringLiteral(R"([{"app": "Music"}])"),
                               DEFAULT);

    QCOMPARE(store.rename_app_in_snapshots(QStringLiteral("Preview"), QStringLiteral("Skim"),
                                           QStringLiteral(".pdf")),
             1);

    QCOMPARE(store.get_window_snapshot(COLLECTION, holds_pdf, DEFAULT)->snapshot_data,
             QStringLiteral(R"([{"app": "Music"}, {"app": "Skim"}])"));
    // The same layout stays as it was here, because the only member is an mp3 file.
    QCOMPARE(store.get_window_snapshot(COLLECTION, audio_only, DEFAULT)->snapshot_data, layout);
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it; otherwise the link lacks its meta-object.
KORVANE_TEST_MAIN(TestStoreSnapshots)
#include "tst_store_snapshots.moc"
