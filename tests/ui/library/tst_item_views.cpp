// The right pane's views of the library window: moving a playlist entry by dropping it on
// another row, appending dropped library rows to the loaded playlist, adding dropped files to the
// active collection, and the drops each view refuses.

#include "ui/library/collection_items_view.h"
#include "ui/library/playlist_items_view.h"

#include "core/database/store.h"
#include "ui/models/collection_items_model.h"
#include "ui/models/drag_payloads.h"
#include "ui/models/playlist_items_model.h"

#include "fake_view_host.h"
#include "support/library_fixture.h"
#include "support/modal_answer.h"
#include "support/widget_test_main.h"

#include <QDropEvent>
#include <QMimeData>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Files A, B, C, D and E; the playlist "P" holds A, B, C, D; the collection "Set" holds A.
struct Library {
    TemporaryStore db;
    // Ids in the order A to E, so files[0] is A and files[4] is E. A is in both the playlist and
    // the collection; E is in neither, which makes it the file to drop when something new has to
    // be added.
    std::vector<qint64> files;
    qint64 playlist = 0;
    qint64 set = 0;

    Library()
    {
        Store& store = db.store();
        for (const char* name : {"A", "B", "C", "D", "E"})
            files.push_back(add_file(store, QString::fromLatin1(name)).id);
        playlist = store.create_playlist(QStringLiteral("P")).id;
        store.add_to_playlist(playlist, {files[0], files[1], files[2], files[3]});
        set = store.create_collection(QStringLiteral("Set"), {files[0]}).id;
    }

    // Reads the store and not the model, so a view that merely rearranged its own rows would be
    // caught. An entry without an asset is taken to hold a collection, whose name is used instead.
    QStringList stored_entries()
    {
        QStringList names;
        for (const PlaylistItem& entry : db->playlist_items(playlist))
            names << (entry.asset ? entry.asset->name : entry.collection->name);
        return names;
    }
};

// What the views ask of the library window, recorded.
// The shared stand-in, with the playlist entries reloaded as the window does and each status
// recorded with its display time.
class FakeHost : public test::FakeViewHost {
public:
    // Keeps a reference to the model, which therefore has to outlive the host.
    FakeHost(Store& store, PlaylistItemsModel& entries)
        : FakeViewHost(store)
        , entries_(entries)
    {
    }

    void show_status(const QString& text, int milliseconds) override
    {
        // The display time becomes part of the text, as in "Moved 'A' to position 3 (2000)", so
        // one string comparison checks both.
        statuses << QStringLiteral("%1 (%2)").arg(text).arg(milliseconds);
    }
    void reload_playlist_items() override
    {
        FakeViewHost::reload_playlist_items();
        // Setting the playlist again makes the model read its entries anew. Without it the view
        // would still show the old order after a move and the old number of rows after an append.
        entries_.set_playlist(playlist);
    }

private:
    PlaylistItemsModel& entries_;
};

// The playlist view on "P" and the collection view on "Set", shown so that rows have places.
struct Views {
    // The order of these members matters. The models use the library's store, the host refers to
    // the entries model, and the views point to the host. Members are built from top to bottom and
    // destroyed in reverse, so the views go first and the store last.
    Library library;
    PlaylistItemsModel entries{library.db.store(), library.playlist};
    CollectionItemsModel members{library.db.store(), library.set};
    FakeHost host{library.db.store(), entries};
    PlaylistItemsView playlist_view{&host};
    CollectionItemsView collection_view{&host};

    Views()
    {
        // The host's playlist and the model's are set separately; a test can clear the one and
        // leave the rows of the other on screen.
        host.playlist = library.playlist;
        playlist_view.setModel(&entries);
        collection_view.setModel(&members);
        // The casts give both pointers the same type, which a braced list in a range-based for
        // needs.
        for (QListView* view :
             {static_cast<QListView*>(&playlist_view), static_cast<QListView*>(&collection_view)}) {
            // High enough to leave free space under the four playlist rows, which the drops below
            // the rows depend on.
            view->resize(300, 400);
            view->show();
        }
    }
};

// The caller owns the data and the drop events just point to it. Passing a dereferenced temporary
// to drop() works because it lives until that call has finished.
std::unique_ptr<QMimeData> library_rows(const std::vector<qint64>& assets,
                                        const std::vector<qint64>& collections)
{
    auto data = std::make_unique<QMimeData>();
    drag_payloads::write_library_ids(*data, assets, collections);
    return data;
}

// A row number says nothing about the list it belongs to, so the origin goes with it: the view the
// drag started in, or some other object to play a foreign list.
std::unique_ptr<QMimeData> entry_row(int row, const QObject* origin)
{
    auto data = std::make_unique<QMimeData>();
    drag_payloads::write_item_row(*data, row);
    drag_payloads::set_origin(*data, origin);
    return data;
}

QPoint centre_of_row(QListView& view, int row)
{
    return view.visualRect(view.model()->index(row, 0)).center();
}

// Five pixels above the viewport's lower edge: y is 395 if the viewport is 400 high. That is free
// space as long as the rows don't reach down there.
QPoint below_rows(QListView& view)
{
    return {10, view.viewport()->height() - 5};
}

// A drag that enters the view's viewport and is dropped there, as the drag machinery sends it:
// only a view that took the entering drag receives the drop.
bool drop(QListView& view, const QMimeData& data, QPoint position)
{
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(position, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDropEvent event(position, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
    // Accepting the event is not enough, as a view can accept it and still set the action to
    // IgnoreAction. Only both together count as a drop that was carried out.
    return event.isAccepted() && event.dropAction() != Qt::IgnoreAction;
}

// Sends just the entering drag, so it tells whether a view would take the data without changing
// anything in the store.
bool enters(QListView& view, const QMimeData& data)
{
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
    return event.isAccepted();
}

} // namespace

// Each test, and each row of a data table, makes its own Views with a new store, so drops never
// add up across tests.
class TestItemViews : public QObject {
    Q_OBJECT

private slots:
    void moving_an_entry_data();
    void moving_an_entry();
    void dropped_library_rows_are_appended();
    void library_rows_without_a_loaded_playlist();
    void store_failures_in_drops_data();
    void store_failures_in_drops();
    void collection_drops_data();
    void collection_drops();
    void drags_each_view_takes_data();
    void drags_each_view_takes();
};

// An entry takes over the row it is dropped on, whether it moves down or up. Rows count from 0 and
// the positions in the status from 1: A onto row 2 gives B, C, A, D and "position 3". An empty
// status stands for a drop that is refused because it would change nothing.
void TestItemViews::moving_an_entry_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("onto"); // a row, or -1 for the space below the rows
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("status");

    QTest::newRow("A onto C") << 0 << 2 << QStringList{"B", "C", "A", "D"}
                              << "Moved 'A' to position 3 (2000)";
    QTest::newRow("D onto A") << 3 << 0 << QStringList{"D", "A", "B", "C"}
                              << "Moved 'D' to position 1 (2000)";
    QTest::newRow("B below the rows")
        << 1 << -1 << QStringList{"A", "C", "D", "B"} << "Moved 'B' to position 4 (2000)";
    // D is last already, so the space below the rows is where it stands.
    QTest::newRow("D below the rows") << 3 << -1 << QStringList{"A", "B", "C", "D"} << "";
    QTest::newRow("B onto itself") << 1 << 1 << QStringList{"A", "B", "C", "D"} << "";
}

void TestItemViews::moving_an_entry()
{
    QFETCH(int, source);
    QFETCH(int, onto);
    QFETCH(QStringList, order);
    QFETCH(QString, status);
    Views views;
    PlaylistItemsView& view = views.playlist_view;

    const QPoint point = onto < 0 ? below_rows(view) : centre_of_row(view, onto);
    const bool accepted = drop(view, *entry_row(source, &view), point);

    // The status column doubles as the expected answer: a move that is carried out reports itself,
    // one that changes nothing is not accepted and stays silent.
    QCOMPARE(accepted, !status.isEmpty());
    QCOMPARE(views.library.stored_entries(), order);
    QCOMPARE(views.host.statuses, status.isEmpty() ? QStringList{} : QStringList{status});
    if (accepted) {
        // The view shows the stored order with the moved entry current.
        QVERIFY(view.model()->index(0, 0).data().toString().startsWith(QStringLiteral("1. ") +
                                                                       order.first()));
        // Reloading the model could lose the current row, so the view has to find the moved entry
        // again. Below the rows means last, which is row 3 of four.
        QCOMPARE(view.currentIndex().row(), onto < 0 ? 3 : onto);
        QVERIFY(view.selectionModel()->isSelected(view.currentIndex()));
    }
}

void TestItemViews::dropped_library_rows_are_appended()
{
    Views views;
    const std::vector<qint64>& files = views.library.files;

    // Dropped on the first row, they still go to the end: files first, then the collection.
    const bool accepted =
        drop(views.playlist_view, *library_rows({files[4], files[0]}, {views.library.set}),
             centre_of_row(views.playlist_view, 0));

    QVERIFY(accepted);
    QCOMPARE(views.library.stored_entries(), (QStringList{"A", "B", "C", "D", "E", "A", "Set"}));
    // Four old entries and three new ones. The model counts 7 because the view had the host reload
    // it after the drop.
    QCOMPARE(views.entries.rowCount(), 7);
    QCOMPARE(views.host.statuses, QStringList{"Added 3 item(s) to playlist (2000)"});
}

void TestItemViews::library_rows_without_a_loaded_playlist()
{
    Views views;
    // Only the host forgets the playlist; the model still shows P. The view must ask the host
    // whether one is loaded and not judge by its rows.
    views.host.playlist.reset();
    // Must be there before the drop, since the message box would otherwise block it with nobody to
    // answer.
    MessageBoxAnswerer answerer;
    QVERIFY(!drop(views.playlist_view, *library_rows({views.library.files[4]}, {}), {5, 5}));
    QCOMPARE(answerer.boxes, QStringList{"No Playlist Selected|Please select a playlist first."});
    QCOMPARE(views.library.stored_entries(), (QStringList{"A", "B", "C", "D"}));
    QVERIFY(views.host.statuses.isEmpty());
}

void TestItemViews::store_failures_in_drops_data()
{
    // The expected texts stop at the colon. The test adds a line break and the message of the
    // failed statement.
    QTest::addColumn<QString>("drag");
    QTest::addColumn<QString>("box");
    QTest::newRow("library rows") << "library"
                                  << "Error Adding to Playlist|An error occurred:";
    QTest::newRow("an entry")
        << "entry"
        << "Error Reordering|An error occurred while reordering the playlist:";
    QTest::newRow("files onto the collection") << "collection"
                                               << "Error Adding to Collection|An error occurred:";
}

void TestItemViews::store_failures_in_drops()
{
    QFETCH(QString, drag);
    QFETCH(QString, box);
    Views views;
    Store& store = views.library.db.store();
    // Put in place after the fixture is built, since that inserts entries and members itself.
    // RAISE(ABORT) makes the statement fail with the given message: the update trigger stops the
    // reordering, the insert triggers stop the two kinds of adding.
    execute_sql(store, "CREATE TRIGGER refuse_entries BEFORE UPDATE ON playlist_items "
                       "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    execute_sql(store, "CREATE TRIGGER refuse_new_entries BEFORE INSERT ON playlist_items "
                       "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    execute_sql(store, "CREATE TRIGGER refuse_members BEFORE INSERT ON collection_items "
                       "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");

    MessageBoxAnswerer answerer;
    // Starts as true so that the check below can pass only on an answer from drop().
    bool accepted = true;
    if (drag == QLatin1String("library"))
        accepted = drop(views.playlist_view, *library_rows({views.library.files[4]}, {}), {5, 5});
    else if (drag == QLatin1String("entry"))
        accepted = drop(views.playlist_view, *entry_row(0, &views.playlist_view),
                        centre_of_row(views.playlist_view, 2));
    else
        accepted = drop(views.collection_view, *library_rows({views.library.files[4]}, {}), {5, 5});

    QVERIFY(!accepted);
    // Exactly one box is expected, with the store's own message under the view's text.
    QCOMPARE(answerer.boxes, QStringList{box + QStringLiteral("\ndisk is full")});
    // A failed drop leaves the order, the entries and the single member as they were, and no
    // success status is shown.
    QCOMPARE(views.library.stored_entries(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(views.members.rowCount(), 1);
    QVERIFY(views.host.statuses.isEmpty());
}

void TestItemViews::collection_drops_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("drag"); // "A and E", "collections" or "an entry"
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("boxes");

    // A is a member already and still counts.
    QTest::newRow("a member and a new file")
        << true << "A and E" << QStringList{"A", "E"}
        << QStringList{"Added 2 item(s) to collection (2000)"} << QStringList{};
    QTest::newRow("collections only")
        << true << "collections" << QStringList{"A"} << QStringList{} << QStringList{};
    QTest::newRow("a playlist entry")
        << true << "an entry" << QStringList{"A"} << QStringList{} << QStringList{};
    // Without a collection the model is empty, so no members are expected. This is the one refusal
    // here that explains itself in a box; the two above are silent.
    QTest::newRow("no active collection")
        << false << "A and E" << QStringList{} << QStringList{}
        << QStringList{"No Collection Selected|Please select a collection first."};
}

void TestItemViews::collection_drops()
{
    QFETCH(bool, active);
    QFETCH(QString, drag);
    QFETCH(QStringList, members);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, boxes);
    Views views;
    if (!active)
        views.members.set_collection(std::nullopt);
    const std::vector<qint64>& files = views.library.files;

    std::unique_ptr<QMimeData> data;
    if (drag == QLatin1String("A and E"))
        data = library_rows({files[0], files[4]}, {});
    else if (drag == QLatin1String("collections"))
        data = library_rows({}, {views.library.set});
    else
        data = entry_row(1, &views.playlist_view);

    MessageBoxAnswerer answerer;
    // As with the playlist, an expected status means the drop is accepted and none means it is
    // refused.
    QCOMPARE(drop(views.collection_view, *data, {5, 5}), !statuses.isEmpty());
    QStringList names;
    for (const CollectionItem& member : views.members.items())
        names << member.asset->name;
    QCOMPARE(names, members);
    QCOMPARE(views.host.statuses, statuses);
    QCOMPARE(answerer.boxes, boxes);
    // The library table's file counts follow every accepted drop.
    QCOMPARE(views.host.filter_runs, statuses.size());
    // The store is checked apart from the model. With no active collection the model has no rows,
    // but Set itself must still hold A, hence the 1.
    QCOMPARE(views.library.db->get_collection_items(views.library.set).size(),
             size_t(active ? members.size() : 1));
}

void TestItemViews::drags_each_view_takes_data()
{
    QTest::addColumn<QString>("drag");
    QTest::addColumn<bool>("playlist_takes");
    QTest::addColumn<bool>("collection_takes");

    QTest::newRow("library rows") << "library" << true << true;
    // The collection view refuses entries even though the playlist view takes them: they carry a
    // row number and no file ids.
    QTest::newRow("an entry of this list") << "own entry" << true << false;
    QTest::newRow("an entry of another list") << "foreign entry" << false << false;
    QTest::newRow("plain text") << "text" << false << false;
}

void TestItemViews::drags_each_view_takes()
{
    QFETCH(QString, drag);
    QFETCH(bool, playlist_takes);
    QFETCH(bool, collection_takes);
    Views views;
    // Stands in for another list. Any object that is not the playlist view will do as the origin.
    QObject elsewhere;

    std::unique_ptr<QMimeData> data;
    if (drag == QLatin1String("library")) {
        data = library_rows({views.library.files[4]}, {});
    } else if (drag == QLatin1String("own entry")) {
        data = entry_row(0, &views.playlist_view);
    } else if (drag == QLatin1String("foreign entry")) {
        data = entry_row(0, &elsewhere);
    } else {
        data = std::make_unique<QMimeData>();
        // Text that looks like a row number but lacks the row payload, so it must not be read as a
        // move of row 0.
        data->setText(QStringLiteral("0"));
    }

    QCOMPARE(enters(views.playlist_view, *data), playlist_takes);
    QCOMPARE(enters(views.collection_view, *data), collection_takes);
    // Library rows are left out because dropping them would append an entry instead of moving one.
    // Row 0 goes onto row 2, so the view's own entry does move and the other two drags are refused
    // without a message box.
    if (drag != QLatin1String("library")) {
        // Dropped anyway, an entry from elsewhere moves nothing.
        MessageBoxAnswerer answerer;
        const bool moved = drop(views.playlist_view, *data, centre_of_row(views.playlist_view, 2));
        QCOMPARE(moved, playlist_takes);
        QVERIFY(answerer.boxes.isEmpty());
    }
}

KORVANE_WIDGET_TEST_MAIN(TestItemViews)
#include "tst_item_views.moc"
