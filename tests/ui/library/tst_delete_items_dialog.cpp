// The delete dialog: the tree of collections and their members, where each file is used, the
// check buttons and the summary, what it returns, and deleting through it from the library table
// (one failing item does not stop the others).

#include "ui/library/delete_items_dialog.h"

#include "core/database/store.h"
#include "ui/library/asset_table_view.h"

#include "fake_view_host.h"
#include "support/library_fixture.h"
#include "support/modal_answer.h"
#include "support/widget_test_main.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Files Blues Scale, Autumn Leaves, Backing Track; the link Jazz Lesson. Standards holds Autumn
// Leaves and Jazz Lesson, Audio Set holds Autumn Leaves and Backing Track. The playlist Warm-up
// holds Autumn Leaves and Backing Track, the playlist Gig holds Standards.
struct Library {
    // The ids below are filled by the constructor and refer to rows of this store, so they are of
    // use only while the Library lives.
    TemporaryStore db;
    qint64 blues = 0;
    qint64 autumn = 0;
    qint64 backing = 0;
    qint64 lesson = 0;
    qint64 standards = 0;
    qint64 audio_set = 0;

    // Assets come first because the collections need their ids, and Standards must exist before it
    // can go into Gig.
    Library()
    {
        Store& store = db.store();
        blues = add_file(store, QStringLiteral("Blues Scale")).id;
        autumn = add_file(store, QStringLiteral("Autumn Leaves")).id;
        backing = add_file(store, QStringLiteral("Backing Track")).id;
        lesson = store
                     .add_asset(QStringLiteral("Jazz Lesson"),
                                QStringLiteral("https://example.org/lesson"))
                     ->id;
        standards = store.create_collection(QStringLiteral("Standards"), {autumn, lesson}).id;
        audio_set = store.create_collection(QStringLiteral("Audio Set"), {autumn, backing}).id;
        const qint64 warm_up = store.create_playlist(QStringLiteral("Warm-up")).id;
        store.add_to_playlist(warm_up, {autumn, backing});
        const qint64 gig = store.create_playlist(QStringLiteral("Gig")).id;
        // The item type marks the id as a collection's. Autumn Leaves and Jazz Lesson thus reach
        // Gig only through Standards, which gives the tooltip its "via collection" line.
        store.add_to_playlist(gig, {standards}, QStringLiteral("collection"));
    }

    Store& store() { return db.store(); }

    // The name is taken from the caller and not looked up, so it has to match the one given to the
    // store in the constructor.
    LibraryRow asset(qint64 id, const QString& name) const
    {
        return LibraryRow::named(id, name, QStringLiteral("asset"));
    }
    LibraryRow collection(qint64 id, const QString& name) const
    {
        return LibraryRow::named(id, name, QStringLiteral("collection"));
    }

    // Both collections, then Blues Scale and Autumn Leaves selected.
    std::unique_ptr<DeleteItemsDialog> dialog()
    {
        // Autumn Leaves is passed as a selected file and is also a member of both collections, so
        // the dialog has to deal with the overlap. The result is seven entries: two collections
        // with two members each, and Blues Scale on its own.
        return std::make_unique<DeleteItemsDialog>(
            store(),
            std::vector<LibraryRow>{asset(blues, "Blues Scale"), asset(autumn, "Autumn Leaves")},
            std::vector<LibraryRow>{collection(standards, "Standards"),
                                    collection(audio_set, "Audio Set")});
    }
};

// Each entry, parents before their children, in tree order.
std::vector<QTreeWidgetItem*> entries(const QTreeWidget& tree)
{
    // Walks two levels, which is as deep as this tree goes. The position in the result is the
    // entry number used by "toggle N": 0 is Standards, 3 is Audio Set, 6 is Blues Scale. The tree
    // keeps ownership of the items.
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        items.push_back(tree.topLevelItem(i));
        for (int c = 0; c < tree.topLevelItem(i)->childCount(); ++c)
            items.push_back(tree.topLevelItem(i)->child(c));
    }
    return items;
}

// "x" for a checked entry, "-" for an unchecked one.
QString check_pattern(const QTreeWidget& tree)
{
    // One character for each item of entries(), in the same order, so "x--x---" means that entries
    // 0 and 3 are checked.
    QString pattern;
    for (const QTreeWidgetItem* item : entries(tree))
        pattern += item->checkState(0) == Qt::Checked ? u'x' : u'-';
    return pattern;
}

// Searches all descendants for an exact text match and returns null if there is none. The callers
// click the result straight away, so a text in a data row must match a button's label exactly.
QPushButton* button(QWidget& parent, const QString& text)
{
    for (QPushButton* candidate : parent.findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The flag decides whether the ids are looked up as collections or as assets. Every id must still
// exist, since the lookup is dereferenced unchecked. A set iterates in id order, so the names are
// sorted and the expected lists have to be alphabetical.
QStringList names_of(Store& store, const std::set<qint64>& ids, bool collections)
{
    QStringList names;
    for (const qint64 id : ids)
        names << (collections ? store.get_collection(id)->name : store.get_asset(id)->name);
    names.sort();
    return names;
}

// Runs `choose` on the delete dialog when it opens, then presses Delete Selected or Cancel.
class DeleteDialogAnswer : public QObject {
public:
    // Create it before the call that opens the dialog: that call blocks, and the polling timer
    // then runs inside the dialog's own event loop.
    DeleteDialogAnswer(bool accept, std::function<void(DeleteItemsDialog&)> choose)
        : accept_(accept)
        , choose_(std::move(choose))
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<DeleteItemsDialog*>(QApplication::activeModalWidget());
            // Ticks that come before the dialog is open, or while another modal widget is active,
            // do nothing and leave the timer running for the next try.
            if (!dialog)
                return;
            // Stopped before anything is pressed, so that a later tick cannot answer a second
            // time.
            timer_.stop();
            choose_(*dialog);
            accept_ ? dialog->delete_button()->click() : dialog->cancel_button()->click();
        });
        timer_.start();
    }

private:
    bool accept_;
    std::function<void(DeleteItemsDialog&)> choose_;
    QTimer timer_;
};

} // namespace

// The first three tests look at the dialog or its text functions without running it modally. The
// last one goes through the library table, where the dialog opens by itself and has to be answered
// by DeleteDialogAnswer. Each run builds its own Library, so deletions in one row do not reach the
// next.
class TestDeleteItemsDialog : public QObject {
    Q_OBJECT

private slots:
    void layout_and_tree();
    void usage_texts_data();
    void usage_texts();
    void checks_summary_and_selections_data();
    void checks_summary_and_selections();
    void deleting_from_the_table_data();
    void deleting_from_the_table();
};

void TestDeleteItemsDialog::layout_and_tree()
{
    Library library;
    const std::unique_ptr<DeleteItemsDialog> dialog = library.dialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Delete from Library"));
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->minimumSize(), QSize(650, 500));
    QCOMPARE(dialog->delete_button()->objectName(), QStringLiteral("DangerButton"));
    QVERIFY(dialog->delete_button()->isDefault());
    QCOMPARE(dialog->cancel_button()->objectName(), QStringLiteral("DialogCancelButton"));
    QCOMPARE(dialog->summary_label()->objectName(), QStringLiteral("InfoLabel"));
    // Covers the check buttons as well as Delete and Cancel, since it takes every push button in
    // the dialog.
    for (QWidget* widget : dialog->findChildren<QPushButton*>())
        QVERIFY(!widget->accessibleName().isEmpty());
    QTreeWidget* tree = dialog->tree();
    QCOMPARE(tree->headerItem()->text(2), QStringLiteral("Used In"));
    QCOMPARE(tree->header()->minimumSectionSize(), 80);

    // Members under their collections, an asset of both collections under both; a selected
    // member is not listed again on its own.
    QStringList rows;
    // Flattens each entry to "name|type|usage", with two spaces in front of a member, so that one
    // comparison covers nesting, order and texts. Jazz Lesson shows one collection and no
    // playlist, because it reaches Gig only through Standards.
    for (const QTreeWidgetItem* item : entries(*tree)) {
        rows << QStringLiteral("%1%2|%3|%4")
                    .arg(item->parent() ? QStringLiteral("  ") : QString(), item->text(0),
                         item->text(1), item->text(2));
        QVERIFY(item->isExpanded() || item->childCount() == 0);
        QCOMPARE(item->font(0).bold(), item->text(1) == QLatin1String("Collection"));
    }
    QCOMPARE(rows, (QStringList{"Standards|Collection|",
                                "  Autumn Leaves|File|\U0001F3B5 1  \U0001F4C1 2",
                                "  Jazz Lesson|URL|\U0001F4C1 1", "Audio Set|Collection|",
                                "  Autumn Leaves|File|\U0001F3B5 1  \U0001F4C1 2",
                                "  Backing Track|File|\U0001F3B5 1  \U0001F4C1 1",
                                "Blues Scale|File|\u2014"}));
    // The collection names come in alphabetical order here, although the tree lists Standards
    // first. Warm-up holds the file itself, while Gig holds only Standards.
    QCOMPARE(tree->topLevelItem(0)->child(0)->toolTip(2),
             QStringLiteral("\U0001F4C1 Collections: Audio Set, Standards\n"
                            "  \u21B3 \U0001F3B5 In playlists (via collection): Gig\n"
                            "\U0001F3B5 Playlists (direct): Warm-up"));
    // Entries are counted, not distinct assets: Autumn Leaves stands under both collections, so
    // four assets make five items.
    QCOMPARE(dialog->summary_label()->text(), QStringLiteral("Deleting: 2 collections, 5 items"));

    // The type and usage columns are as wide as their widest text.
    const QAbstractItemView* view = tree;
    // sizeHintForColumn() is public in QAbstractItemView but protected in QTreeView, hence the
    // base class pointer. The minimum section size of 80 wins over a smaller hint: a hint of 60
    // gives 80, a hint of 130 stays 130.
    for (const int column : {1, 2})
        QCOMPARE(tree->header()->sectionSize(column),
                 std::max(80, view->sizeHintForColumn(column)));
}

void TestDeleteItemsDialog::usage_texts_data()
{
    QTest::addColumn<QStringList>("playlists");
    QTest::addColumn<QStringList>("collections");
    QTest::addColumn<QStringList>("via");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("unused") << QStringList{} << QStringList{} << QStringList{} << "\u2014"
                            << "Not used in any playlists or collections";
    QTest::newRow("playlists only")
        << QStringList{"Gig", "Warm-up"} << QStringList{} << QStringList{} << "\U0001F3B5 2"
        << "\U0001F3B5 Playlists (direct): Gig, Warm-up";
    // The tooltip names the first five collections and counts the rest, 7 - 5 = 2, while the
    // column shows the full 7. Set 1 is missing from the playlist count, which covers Gig alone.
    QTest::newRow("seven collections, reached playlists")
        << QStringList{"Gig"} << QStringList{"A", "B", "C", "D", "E", "F", "G"}
        << QStringList{"Set 1"} << "\U0001F3B5 1  \U0001F4C1 7"
        << "\U0001F4C1 Collections: A, B, C, D, E and 2 more\n"
           "  \u21B3 \U0001F3B5 In playlists (via collection): Set 1\n"
           "\U0001F3B5 Playlists (direct): Gig";
    // Playlists reached only through a collection count for nothing in the column.
    QTest::newRow("via a collection only")
        << QStringList{} << QStringList{"A"} << QStringList{"Gig"} << "\U0001F4C1 1"
        << "\U0001F4C1 Collections: A\n  \u21B3 \U0001F3B5 In playlists (via collection): Gig";
}

void TestDeleteItemsDialog::usage_texts()
{
    QFETCH(QStringList, playlists);
    QFETCH(QStringList, collections);
    QFETCH(QStringList, via);
    QFETCH(QString, usage);
    QFETCH(QString, tooltip);
    QCOMPARE(DeleteItemsDialog::_format_usage(playlists, collections), usage);
    // The argument order differs between the two calls: the tooltip takes collections, reached
    // playlists, then direct playlists, in the order of its lines. All three are string lists, so
    // a swap would still compile.
    QCOMPARE(DeleteItemsDialog::_format_usage_tooltip(collections, via, playlists), tooltip);
}

void TestDeleteItemsDialog::checks_summary_and_selections_data()
{
    // Entries: Standards, Autumn Leaves, Jazz Lesson, Audio Set, Autumn Leaves, Backing Track,
    // Blues Scale. "toggle N" unchecks entry N by hand.
    QTest::addColumn<QString>("action");
    // One character per entry, as check_pattern() builds it.
    QTest::addColumn<QString>("checks");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("collections");
    QTest::addColumn<QStringList>("assets");
    const QStringList all_assets{"Autumn Leaves", "Backing Track", "Blues Scale", "Jazz Lesson"};
    const QStringList both{"Audio Set", "Standards"};
    QTest::newRow("as opened") << ""
                               << "xxxxxxx"
                               << "Deleting: 2 collections, 5 items" << both << all_assets;
    // With no entry checked, the summary says "nothing" instead of giving zero counts.
    QTest::newRow("Select None") << "Select None"
                                 << "-------"
                                 << "Deleting: nothing  \u2022  Keeping: 7 items" << QStringList{}
                                 << QStringList{};
    // A checked collection does not pull its members along: the five member and file entries are
    // kept while both collections go.
    QTest::newRow("Only Collections")
        << "Only Collections"
        << "x--x---"
        << "Deleting: 2 collections  \u2022  Keeping: 5 items" << both << QStringList{};
    // The kept part of the summary does not tell kinds apart, so the two unchecked collections
    // count as "2 items".
    QTest::newRow("Only Items") << "Only Items"
                                << "-xx-xxx"
                                << "Deleting: 5 items  \u2022  Keeping: 2 items" << QStringList{}
                                << all_assets;
    QTest::newRow("Select All after None")
        << "Select None,Select All"
        << "xxxxxxx"
        << "Deleting: 2 collections, 5 items" << both << all_assets;
    // Entry 2 is Jazz Lesson, which occurs only once in the tree, so unchecking it takes the asset
    // out of the selection. Compare the next row, where the asset occurs twice.
    QTest::newRow("a member unchecked by hand")
        << "toggle 2"
        << "xx-xxxx"
        << "Deleting: 2 collections, 4 items  \u2022  Keeping: 1 item" << both
        << QStringList{"Autumn Leaves", "Backing Track", "Blues Scale"};
    // Still checked under Audio Set: it goes.
    QTest::newRow("shared member unchecked once")
        << "toggle 1"
        << "x-xxxxx"
        << "Deleting: 2 collections, 4 items  \u2022  Keeping: 1 item" << both << all_assets;
    // Unchecking a collection does not cascade to its members. Six entries stay checked: Audio Set
    // and all five items.
    QTest::newRow("collection unchecked, members stay checked")
        << "toggle 0"
        << "-xxxxxx"
        << "Deleting: 1 collection, 5 items  \u2022  Keeping: 1 item" << QStringList{"Audio Set"}
        << all_assets;
}

void TestDeleteItemsDialog::checks_summary_and_selections()
{
    QFETCH(QString, action);
    QFETCH(QString, checks);
    QFETCH(QString, summary);
    QFETCH(QStringList, collections);
    QFETCH(QStringList, assets);
    Library library;
    const std::unique_ptr<DeleteItemsDialog> dialog = library.dialog();

    // Steps are separated by commas and run in order. Empty parts are skipped, so the empty action
    // leaves the dialog as it opened.
    for (const QString& step : action.split(u',', Qt::SkipEmptyParts)) {
        // The prefix "toggle " is seven characters long, so mid(7) leaves the entry number. Any
        // other step is taken as the text of a button.
        if (step.startsWith(QLatin1String("toggle ")))
            entries(*dialog->tree())[step.mid(7).toInt()]->setCheckState(0, Qt::Unchecked);
        else
            button(*dialog, step)->click();
    }

    QCOMPARE(check_pattern(*dialog->tree()), checks);
    QCOMPARE(dialog->summary_label()->text(), summary);
    // The selections are sets of ids, so Autumn Leaves, checked in two places, comes back once.
    const DeleteItemsDialog::Selections chosen = dialog->get_selections();
    QCOMPARE(names_of(library.store(), chosen.collections_to_delete, true), collections);
    QCOMPARE(names_of(library.store(), chosen.assets_to_delete, false), assets);
}

void TestDeleteItemsDialog::deleting_from_the_table_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("choice");  // a check button pressed first, if any
    QTest::addColumn<QString>("blocked"); // an asset whose deletion fails
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("left"); // assets still in the library
    // Concerns Standards. It is expected to go even when one of its own members could not be
    // deleted.
    QTest::addColumn<bool>("collection_gone");
    QTest::addColumn<QString>("status");
    // Five things are to be deleted: Standards, its members Autumn Leaves and Jazz Lesson, and the
    // two selected files. One fails, which leaves 4 in the status.
    QTest::newRow("a selected file fails, the rest goes")
        << true << ""
        << "Backing Track" << QStringList{"Error|Could not delete 'Backing Track':\nentry locked"}
        << QStringList{"Backing Track"} << true << "Deleted 4 item(s) from library";
    // Autumn Leaves is not itself a selected row but comes in through Standards, and the expected
    // message calls it 'Unknown'. The blocked file in the row above was selected and is named.
    QTest::newRow("a member shown only under its collection fails")
        << true << ""
        << "Autumn Leaves" << QStringList{"Error|Could not delete 'Unknown':\nentry locked"}
        << QStringList{"Autumn Leaves"} << true << "Deleted 4 item(s) from library";
    QTest::newRow("the collection only: its files stay")
        << true << "Only Collections"
        << "" << QStringList{}
        << QStringList{"Autumn Leaves", "Backing Track", "Blues Scale", "Jazz Lesson"} << true
        << "Deleted 1 item(s) from library";
    // Nothing is deleted and no status is given, but the views are still expected to refresh.
    QTest::newRow("cancelled") << false << ""
                               << "" << QStringList{}
                               << QStringList{"Autumn Leaves", "Backing Track", "Blues Scale",
                                              "Jazz Lesson"}
                               << false << "";
}

void TestDeleteItemsDialog::deleting_from_the_table()
{
    QFETCH(bool, accept);
    QFETCH(QString, choice);
    QFETCH(QString, blocked);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, left);
    QFETCH(bool, collection_gone);
    QFETCH(QString, status);
    Library library;
    Store& store = library.store();
    if (!blocked.isEmpty()) {
        // Any name other than Backing Track means Autumn Leaves here, so a new blocked asset needs
        // its own case. It must also sit directly in a playlist, as these two do in Warm-up; Blues
        // Scale has no playlist entry for the trigger to fire on.
        const qint64 id =
            blocked == QLatin1String("Backing Track") ? library.backing : library.autumn;
        // The failure is provoked in the database itself: RAISE(ABORT) makes the statement that
        // removes the asset's playlist entry fail, and its text ends up in the error box. The type
        // is tested too because Gig's entry holds a collection, whose id may equal an asset's.
        execute_sql(store, "CREATE TRIGGER keep_entry BEFORE DELETE ON playlist_items "
                           "WHEN old.item_type = 'asset' AND old.item_id = " +
                               std::to_string(id) +
                               " BEGIN SELECT RAISE(ABORT, 'entry locked'); END");
    }
    FakeViewHost host(store);
    // The open collection is the one about to be deleted, which is what makes the difference
    // between a clear and a reload at the end.
    host.collection = library.standards;
    host.playlist = 1;
    AssetTableView view(&host);
    view.setModel(&host.model);
    // Blues Scale, Backing Track and Standards (Autumn Leaves, Jazz Lesson) selected.
    for (int row = 0; row < host.model.rowCount(); ++row) {
        // Rows are picked by name, so the test does not depend on the table's sort order. Select
        // without Clear adds each row to those already selected. The model has to be set before
        // this, since setModel() gives the view a new selection model.
        const QString name = host.model.item_at(row)->name;
        if (name == QLatin1String("Blues Scale") || name == QLatin1String("Backing Track") ||
            name == QLatin1String("Standards"))
            view.selectionModel()->select(host.model.index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // With no choice given, the dialog is answered as it opened, with everything checked.
    DeleteDialogAnswer answer(accept, [&](DeleteItemsDialog& dialog) {
        if (!choice.isEmpty())
            button(dialog, choice)->click();
    });
    // Has to be in place before the deletion starts, because the error boxes appear during that
    // call. It records them for the comparison below, and the list stays empty when nothing fails.
    MessageBoxAnswerer shown;

    view.delete_selected_from_library();

    QCOMPARE(shown.boxes, boxes);
    QStringList names;
    for (const Asset& asset : store.list_assets())
        names << asset.name;
    names.sort();
    QCOMPARE(names, left);
    // A lookup that finds nothing is false, so the negation reads as "gone".
    QCOMPARE(!store.get_collection(library.standards), collection_gone);
    // Audio Set was not selected and must survive every row, even those in which both of its
    // members are deleted.
    QVERIFY(store.get_collection(library.audio_set));
    // value(0) gives an empty string when no status was reported, which is what the cancelled row
    // expects.
    QCOMPARE(host.statuses.value(0), status);
    // Refreshed whatever the answer; the right pane forgets a deleted collection.
    QCOMPARE(host.filter_runs, 1);
    QCOMPARE(host.playlist_reloads, 1);
    // Exactly one of the two happens: a clear if Standards is gone, otherwise a reload.
    QCOMPARE(host.collection_clears, collection_gone ? 1 : 0);
    QCOMPARE(host.collection_reloads, collection_gone ? 0 : 1);
}

// The .moc include after this line is needed because a Q_OBJECT class is defined in a source file
// and not in a header.
KORVANE_WIDGET_TEST_MAIN(TestDeleteItemsDialog)
#include "tst_delete_items_dialog.moc"
