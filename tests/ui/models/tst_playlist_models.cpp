// The playlist list with its drag-and-drop reorder, the entries of a playlist and the members of
// a collection.

#include "ui/models/collection_items_model.h"
#include "ui/models/drag_payloads.h"
#include "ui/models/playlist_items_model.h"
#include "ui/models/playlist_list_model.h"
#include "ui/models/standard_icons.h"

#include "support/library_fixture.h"
#include "support/widget_test_main.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>

#include <memory>

using namespace korvane;
using namespace korvane::test;

// Exercises three list models over a temporary store: the playlist list, the entries of one
// playlist and the members of a collection. Each test fills the store first, builds a model on it,
// then compares the shown texts, icons and tooltips, or the rows written back after a drop, an
// addition or a removal. Most tests also attach a QAbstractItemModelTester, which watches the
// model's signals and indexes for as long as it lives. The declaration here lets the drop table
// hold lists of row positions.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Five playlists P0..P4 listed in that order (stored sort orders 0..4 are not set yet: newer
// playlists come first, so they are created from P4 down to P0).
struct FivePlaylists {
    TemporaryStore db;
    std::vector<qint64> ids; // by listed position

    FivePlaylists()
    {
        // Sized up front because the loop fills it from the back, by listed position rather than
        // by order of creation.
        ids.resize(5);
        for (int i = 4; i >= 0; --i) {
            ids[i] = db->create_playlist(QStringLiteral("P%1").arg(i)).id;
            // The stamps are set by hand so that the order does not depend on how fast the loop
            // runs. P4 gets second 00 and P0 gets second 04, which makes P0 the newest and so the
            // first listed.
            set_created_at(db.store(), "playlists", ids[i],
                           QStringLiteral("2024-01-01 10:00:0%1").arg(4 - i));
        }
    }

    // Results are indexed by the original position, not the current one: element 2 is the order of
    // P2 wherever it is listed now. No value means that no order was ever written for that
    // playlist.
    std::vector<std::optional<int>> stored_sort_orders()
    {
        std::vector<std::optional<int>> orders;
        for (const qint64 id : ids)
            orders.push_back(db->get_playlist(id)->sort_order);
        return orders;
    }
};

// The caller keeps ownership. The tests pass only the raw pointer to dropMimeData, so the returned
// object has to outlive that call.
std::unique_ptr<QMimeData> row_payload(const QByteArray& rows)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(drag_payloads::PLAYLIST_ROW_MIME, rows);
    return data;
}

// QIcon has no equality operator, so icons are compared as pixels, both sides rendered at the same
// 16 by 16 size.
QImage icon_image(const QVariant& icon)
{
    return icon.value<QIcon>().pixmap(16, 16).toImage();
}

} // namespace

class TestPlaylistModels : public QObject {
    Q_OBJECT

private slots:
    void playlist_list_offers_rows_as_payload();
    void playlist_drop_data();
    void playlist_drop();
    void stored_order_is_readable_when_rows_moved();
    void archived_list();
    void playlist_entries_display_data();
    void playlist_entries_display();
    void playlist_entry_icons_and_tooltips();
    void playlist_entries_follow_set_playlist();
    void collection_members();
    void collection_add_and_remove();
};

void TestPlaylistModels::playlist_list_offers_rows_as_payload()
{
    FivePlaylists library;
    PlaylistListModel model(library.db.store());
    // Reports a broken model contract, such as a wrong parent or unbalanced begin and end signals,
    // as a failure of the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(column_texts(model), (QStringList{"P0", "P1", "P2", "P3", "P4"}));
    QCOMPARE(model.playlist_at(3)->id, library.ids[3]);
    // With five rows the last position is 4, so 5 is one past the end and must give no value
    // instead of reading out of range.
    QVERIFY(!model.playlist_at(5));
    QCOMPARE(model.mimeTypes(), QStringList{"application/x-playlist-row"});
    QCOMPARE(model.supportedDropActions(), Qt::MoveAction);
    QVERIFY(model.flags(model.index(1)).testFlag(Qt::ItemIsDragEnabled));
    QVERIFY(!model.flags(model.index(1)).testFlag(Qt::ItemIsDropEnabled));
    // Only the root takes drops. A dragged playlist can therefore land between rows but not on top
    // of another playlist.
    QVERIFY(model.flags(QModelIndex()).testFlag(Qt::ItemIsDropEnabled));

    // The model hands over a new object that the caller must delete, hence the unique_ptr. The
    // invalid index in the list is skipped, so it adds no piece to the payload.
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(3), QModelIndex()}));
    QCOMPARE(data->data("application/x-playlist-row"), QByteArray("3"));
}

void TestPlaylistModels::playlist_drop_data()
{
    QTest::addColumn<QByteArray>("payload"); // "-" for a drag without a playlist row entry
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("accepted");
    // Element p is the old position of the playlist that ends up at position p. For example {3, 0,
    // 1, 2, 4} means that P3 moved to the top and P0 to P2 each slid down by one.
    QTest::addColumn<std::vector<int>>("former_positions"); // empty: nothing written

    const int move = Qt::MoveAction;
    // Qt passes -1 when the drop falls on the parent itself and not in a gap between rows. The
    // model treats that as the end of the list, with the same result as gap 5 in the next case.
    QTest::newRow("first to after the last, no drop row")
        << QByteArray("0") << move << -1 << true << std::vector<int>{1, 2, 3, 4, 0};
    QTest::newRow("first to the gap after the last")
        << QByteArray("0") << move << 5 << true << std::vector<int>{1, 2, 3, 4, 0};
    QTest::newRow("fourth to the top")
        << QByteArray("3") << move << 0 << true << std::vector<int>{3, 0, 1, 2, 4};
    // The drop row is a gap counted while the dragged row is still in place. Gap 4 lies below old
    // row 3; once row 1 is taken out, the rows behind it move up, so P1 ends at position 3 and not
    // 4.
    QTest::newRow("second to below the fourth")
        << QByteArray("1") << move << 4 << true << std::vector<int>{0, 2, 3, 1, 4};
    // Gaps 2 and 3 both touch row 2, so neither drop would change the order. The model refuses
    // them rather than announce a move that goes nowhere.
    QTest::newRow("gap just above itself")
        << QByteArray("2") << move << 2 << false << std::vector<int>{};
    QTest::newRow("gap just below itself")
        << QByteArray("2") << move << 3 << false << std::vector<int>{};
    QTest::newRow("two rows") << QByteArray("0,1") << move << 4 << false << std::vector<int>{};
    QTest::newRow("empty payload") << QByteArray("") << move << 4 << false << std::vector<int>{};
    QTest::newRow("row beyond the list")
        << QByteArray("7") << move << 0 << false << std::vector<int>{};
    QTest::newRow("no playlist row entry")
        << QByteArray("-") << move << 0 << false << std::vector<int>{};
    // The one case that is accepted without any effect: the call returns true, yet no row moves
    // and no order is stored.
    QTest::newRow("ignore action")
        << QByteArray("0") << int(Qt::IgnoreAction) << -1 << true << std::vector<int>{};
}

void TestPlaylistModels::playlist_drop()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, action);
    QFETCH(int, row);
    QFETCH(bool, accepted);
    QFETCH(std::vector<int>, former_positions);

    FivePlaylists library;
    PlaylistListModel model(library.db.store());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

    std::unique_ptr<QMimeData> data;
    if (payload == "-") {
        // The text "0" would be a valid row number. Refusing this data shows that the model reads
        // only its own format and does not fall back to plain text.
        data = std::make_unique<QMimeData>();
        data->setText("0");
    } else {
        data = row_payload(payload);
    }
    QCOMPARE(model.dropMimeData(data.get(), Qt::DropAction(action), row, 0, QModelIndex()),
             accepted);

    // Covers the refused drops and the ignored one. Checking the stored orders as well as the view
    // catches a drop that writes first and is refused afterwards.
    if (former_positions.empty()) {
        QCOMPARE(moved.count(), 0);
        QCOMPARE(column_texts(model), (QStringList{"P0", "P1", "P2", "P3", "P4"}));
        for (const std::optional<int>& order : library.stored_sort_orders())
            QVERIFY(!order);
        return;
    }
    QCOMPARE(moved.count(), 1);
    QStringList expected_names;
    // Turns the table around, because stored orders are looked up by original position. For {1, 2,
    // 3, 4, 0}, position 0 holds P1, so element 1 becomes 0, and position 4 holds P0, so element 0
    // becomes 4. All five playlists get an order, not just the dragged one.
    std::vector<std::optional<int>> expected_orders(5);
    for (int position = 0; position < 5; ++position) {
        expected_names << QStringLiteral("P%1").arg(former_positions[position]);
        expected_orders[former_positions[position]] = position;
    }
    QCOMPARE(column_texts(model), expected_names);
    QCOMPARE(library.stored_sort_orders(), expected_orders);

    // The stored order survives a reload.
    library.db.reopen();
    PlaylistListModel reloaded(library.db.store());
    QCOMPARE(column_texts(reloaded), expected_names);
}

// The library window hands a move on to the practice window, which lists the playlists again.
void TestPlaylistModels::stored_order_is_readable_when_rows_moved()
{
    FivePlaylists library;
    PlaylistListModel model(library.db.store());
    QStringList listed_when_moved;
    // The slot runs synchronously inside dropMimeData and queries the store, not the model. It
    // sees the new order only if the model saves before it emits rowsMoved; saving afterwards
    // would hand listeners the old list.
    connect(&model, &QAbstractItemModel::rowsMoved, this, [&] {
        for (const Playlist& playlist : library.db->list_playlists())
            listed_when_moved << playlist.name;
    });
    const auto data = row_payload("4");
    QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, 1, 0, QModelIndex()));
    // Row 4 dropped into gap 1 lands just after P0. Comparing the whole list also shows that the
    // signal came once, since a second one would append five more names.
    QCOMPARE(listed_when_moved, (QStringList{"P0", "P4", "P1", "P2", "P3"}));
}

void TestPlaylistModels::archived_list()
{
    TemporaryStore db;
    const Playlist kept = db->create_playlist("Kept");
    const Playlist first = db->create_playlist("Archived first");
    const Playlist last = db->create_playlist("Archived last");
    db->archive_playlist(first.id);
    db->archive_playlist(last.id);
    // Two archive calls in quick succession could carry the same time and leave their order open.
    // Moving the first one back to a fixed past date makes the expected listing, latest archived
    // first, certain.
    execute_sql(db.store(), "UPDATE playlists SET archived_at = '2024-01-01 10:00:00' WHERE id = ?",
                first.id);

    PlaylistListModel archive(db.store(), true);
    QAbstractItemModelTester tester(&archive,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(archive.archived());
    QCOMPARE(column_texts(archive), (QStringList{"Archived last", "Archived first"}));
    PlaylistListModel active(db.store());
    QCOMPARE(column_texts(active), QStringList{"Kept"});
    Q_UNUSED(kept);
}

void TestPlaylistModels::playlist_entries_display_data()
{
    QTest::addColumn<QString>("arrange");
    QTest::addColumn<QString>("expected");

    QTest::newRow("own time") << "own 25" << QStringLiteral("1. Score \u2014 25 min");
    QTest::newRow("no own time: the asset's")
        << "asset 7" << QStringLiteral("1. Score \u2014 7 min");
    QTest::newRow("no own time, none on the asset: 10")
        << "asset none" << QStringLiteral("1. Score \u2014 10 min");
    QTest::newRow("no own time: the collection's")
        << "collection 12" << QStringLiteral("1. Set \u2014 12 min");
    QTest::newRow("asset gone") << "unknown" << QStringLiteral("1. Unknown \u2014 10 min");
    // With neither a time of its own nor an asset to ask, the entry shows 0. The default of 10
    // applies only when the asset exists but has no time, as in the "asset none" case.
    QTest::newRow("asset gone, no time")
        << "unknown none" << QStringLiteral("1. Unknown \u2014 0 min");
}

void TestPlaylistModels::playlist_entries_display()
{
    QFETCH(QString, arrange);
    QFETCH(QString, expected);

    TemporaryStore db;
    Store& store = db.store();
    const Asset score = add_file(store, "Score");
    const Collection set = store.create_collection("Set", {score.id});
    const Playlist playlist = store.create_playlist("Daily");
    if (arrange.startsWith("unknown"))
        store.add_to_playlist(playlist.id, {score.id + 100});
    else if (arrange.startsWith("collection"))
        store.add_to_playlist(playlist.id, {set.id}, "collection");
    else
        store.add_to_playlist(playlist.id, {score.id});

    // The arrangement "unknown" matches neither branch and so keeps the time the entry got when it
    // was added, shown as 10 minutes. "own 25" overwrites that time, and the remaining cases clear
    // it so that the model has to look elsewhere.
    if (arrange == "own 25") {
        execute_sql(store, "UPDATE playlist_items SET practice_time = 25");
    } else if (arrange != "unknown") {
        // The updates need no WHERE clause because the playlist holds a single entry. Asset and
        // collection get different times, 7 and 12, so a lookup in the wrong table would show up
        // in the text.
        execute_sql(store, "UPDATE playlist_items SET practice_time = NULL");
        store.update_practice_time(score.id, 7);
        store.update_collection_practice_time(set.id, 12);
        if (arrange == "asset none")
            execute_sql(store, "UPDATE assets SET practice_time = NULL");
    }

    // Built only after the direct SQL above, which changes rows without telling any model about
    // it.
    PlaylistItemsModel model(store, playlist.id);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(column_texts(model), QStringList{expected});
}

void TestPlaylistModels::playlist_entry_icons_and_tooltips()
{
    TemporaryStore db;
    Store& store = db.store();
    const Asset link = add_link(store, "Site");
    const Collection set = store.create_collection("Set", {link.id});
    const Playlist playlist = store.create_playlist("Daily");
    store.add_to_playlist(playlist.id, {link.id});
    store.add_to_playlist(playlist.id, {set.id}, "collection");

    PlaylistItemsModel model(store, playlist.id);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(column_texts(model), (QStringList{QStringLiteral("1. Site \u2014 10 min"),
                                               QStringLiteral("2. Set \u2014 10 min")}));
    // A web link gets the same icon as a file; the folder icon marks the collection entry.
    QCOMPARE(icon_image(model.index(0).data(Qt::DecorationRole)),
             icon_image(standard_icons::file()));
    QCOMPARE(icon_image(model.index(1).data(Qt::DecorationRole)),
             icon_image(standard_icons::folder()));
    QCOMPARE(model.index(0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Type: URL\nPath: https://example.org/Site"));
    const QString set_tooltip = QStringLiteral("Files in this collection:\n\u2022 Site\n\n"
                                               "In Playlists:\n\u2022 Daily");
    QCOMPARE(model.index(1).data(Qt::ToolTipRole).toString(), set_tooltip);

    // Cached per collection until the next refresh.
    store.rename_playlist(playlist.id, "Evening");
    QCOMPARE(model.index(1).data(Qt::ToolTipRole).toString(), set_tooltip);
    model.refresh();
    QVERIFY(model.index(1).data(Qt::ToolTipRole).toString().endsWith("\u2022 Evening"));
}

void TestPlaylistModels::playlist_entries_follow_set_playlist()
{
    TemporaryStore db;
    Store& store = db.store();
    const Asset score = add_file(store, "Score");
    const Playlist one = store.create_playlist("One");
    const Playlist two = store.create_playlist("Two");
    // The same asset twice gives two entries, so a playlist keeps duplicates, unlike the
    // collection in collection_add_and_remove.
    store.add_to_playlist(one.id, {score.id, score.id});
    store.add_to_playlist(two.id, {score.id});

    PlaylistItemsModel model(store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.refresh(); // no playlist: nothing to load
    QCOMPARE(model.rowCount(), 0);

    model.set_playlist(one.id);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.item_at(1)->playlist_id, one.id);
    model.set_playlist(two.id);
    QCOMPARE(model.rowCount(), 1);
    // Clearing the playlist has to empty the rows as well; otherwise item_at would still return
    // entries of the playlist shown before.
    model.set_playlist(std::nullopt);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.item_at(0));
}

void TestPlaylistModels::collection_members()
{
    TemporaryStore db;
    Store& store = db.store();
    const Asset score = add_file(store, "Score");
    const Asset link = add_link(store, "Site");
    const Collection set = store.create_collection("Set", {link.id, score.id});

    CollectionItemsModel model(store, set.id);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The members appear in the order given at creation, link before score, and not by name or id.
    QCOMPARE(column_texts(model), (QStringList{"1. Site", "2. Score"}));
    QCOMPARE(model.index(1).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Type: .pdf\nPath: /library/Score.pdf"));
    // Every member shows the file icon, web links included.
    QCOMPARE(icon_image(model.index(0).data(Qt::DecorationRole)),
             icon_image(standard_icons::file()));

    model.set_collection(std::nullopt);
    QCOMPARE(model.rowCount(), 0);
}

void TestPlaylistModels::collection_add_and_remove()
{
    TemporaryStore db;
    Store& store = db.store();
    std::vector<qint64> ids;
    for (const char* name : {"A", "B", "C", "D"})
        ids.push_back(add_file(store, name).id);
    const Collection set = store.create_collection("Set", {ids[0], ids[1]});

    // With no collection set there is nothing to add to or remove from, so both calls must leave
    // the existing collection with its two members.
    CollectionItemsModel without(store);
    without.add_assets({ids[2]});
    without.remove_items({0});
    QCOMPARE(store.get_collection_items(set.id).size(), size_t(2));

    CollectionItemsModel model(store, set.id);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // B is already a member and C is passed twice. Only ids that are new to the collection are
    // appended, each once and in the order given, so C and D follow A and B.
    model.add_assets({ids[1], ids[2], ids[3], ids[2]});
    QCOMPARE(column_texts(model), (QStringList{"1. A", "2. B", "3. C", "4. D"}));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Both rows lie outside the list, so nothing is left to remove. The model must not reset in
    // that case, because a reset makes views drop their selection.
    model.remove_items({9, -1});
    QCOMPARE(resets.count(), 0);
    QCOMPARE(model.rowCount(), 4);

    // Row 3 is D and row 1 is B; row 9 does not exist and is ignored without spoiling the other
    // two. The remaining members are numbered afresh, so C changes from 3 to 2.
    model.remove_items({3, 1, 9});
    QCOMPARE(column_texts(model), (QStringList{"1. A", "2. C"}));
    QCOMPARE(store.get_collection_items(set.id).size(), size_t(2));
}

KORVANE_WIDGET_TEST_MAIN(TestPlaylistModels)
#include "tst_playlist_models.moc"
