// The playlist archive window: its filters, type list and highlighting, the context menu,
// restoring and deleting for good with the reset after each, and store failures.

#include "ui/library/playlist_archive_window.h"

#include "core/database/store.h"
#include "ui/library/tag_filter.h"
#include "ui/style/style.h"

#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/modal_answer.h"
#include "support/widget_test_main.h"

#include <QAccessible>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStatusBar>

using namespace korvane;
using namespace korvane::test;

namespace {

// Must equal the window's own highlight colour exactly: it is compared with the items' background
// brushes and with pixels of the painted list.
const QColor HIGHLIGHT(255, 255, 150);

// Archived, newest first: Gig Set (Backing Track .mp3, Standards), Repertoire (Autumn Leaves,
// Standards), Warm-up (Blues Scale .pdf, Jazz Lesson link). Standards holds Backing Track and
// Autumn Leaves. Tags: Blues Scale exercise, Jazz Lesson lesson, Autumn Leaves song, the
// collection Standards song. Practice Set is not archived and holds Loose Sheet (.txt).
struct Archive {
    // The tests declare their Archive ahead of the window, so the store is still there when the
    // window is destroyed.
    TemporaryStore db;
    qint64 warm_up = 0;
    qint64 repertoire = 0;
    qint64 gig_set = 0;

    Archive()
    {
        Store& store = db.store();
        const qint64 blues = add_file(store, QStringLiteral("Blues Scale")).id;
        const qint64 autumn = add_file(store, QStringLiteral("Autumn Leaves")).id;
        const qint64 backing = add_file(store, QStringLiteral("Backing Track"),
                                        QStringLiteral(".mp3"), QStringLiteral("audio/mpeg"))
                                   .id;
        const qint64 lesson = add_link(store, QStringLiteral("Jazz Lesson")).id;
        const qint64 loose = add_file(store, QStringLiteral("Loose Sheet"), QStringLiteral(".txt"),
                                      QStringLiteral("text/plain"))
                                 .id;
        // Created after its members because it needs their ids. Backing Track is thereby in
        // Repertoire only through this collection, which lets the tests tell a direct entry from a
        // member.
        const qint64 standards =
            store.create_collection(QStringLiteral("Standards"), {backing, autumn}).id;
        store.add_asset_tag(blues, QStringLiteral("exercise"));
        store.add_asset_tag(lesson, QStringLiteral("lesson"));
        store.add_asset_tag(autumn, QStringLiteral("song"));
        store.add_collection_tag(standards, QStringLiteral("song"));

        // Creating and archiving both run in the order Warm-up, Repertoire, Gig Set, the reverse
        // of the order in which the window is expected to list them.
        warm_up = playlist(QStringLiteral("Warm-up"), {blues, lesson}, std::nullopt);
        repertoire = playlist(QStringLiteral("Repertoire"), {autumn}, standards);
        gig_set = playlist(QStringLiteral("Gig Set"), {backing}, standards);
        // Stays in the library. It should remain the only playlist there after a permanent
        // deletion, and its .txt file must not reach the archive's type list.
        const qint64 practice = store.create_playlist(QStringLiteral("Practice Set")).id;
        store.add_to_playlist(practice, {loose});
        for (qint64 id : {warm_up, repertoire, gig_set})
            store.archive_playlist(id);
    }

    // Adds the assets first and the collection after them, so in Repertoire and Gig Set the asset
    // is entry 1 and Standards entry 2. Pass std::nullopt for a playlist without a collection.
    qint64 playlist(const QString& name, const std::vector<qint64>& assets,
                    std::optional<qint64> collection)
    {
        Store& store = db.store();
        const qint64 id = store.create_playlist(name).id;
        store.add_to_playlist(id, assets);
        if (collection)
            store.add_to_playlist(id, {*collection}, QStringLiteral("collection"));
        return id;
    }

    // Reads the store and not the window, so a test can tell that a command really changed the
    // data and not just the list on screen.
    QStringList archived_names()
    {
        QStringList names;
        for (const Playlist& playlist : db.store().list_archived_playlists())
            names << playlist.name;
        return names;
    }
};

// Finds the first row whose text equals the name exactly, hidden rows included. An unknown name
// gives -1, from which the callers build an invalid index, so a misspelt name does not stop the
// test here.
int row_of(PlaylistArchiveWindow& window, const QString& name)
{
    QAbstractItemModel* model = window.playlist_list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}

// Replaces the selection. Each name is added with the plain Select flag after one clear;
// ClearAndSelect inside the loop would keep only the last name. This touches the selection model
// alone, so a test that also needs the entries on display calls show_entries().
void select(PlaylistArchiveWindow& window, const QStringList& names)
{
    QListView* list = window.playlist_list();
    list->clearSelection();
    for (const QString& name : names) {
        list->selectionModel()->select(list->model()->index(row_of(window, name), 0),
                                       QItemSelectionModel::Select);
    }
}

// Calls the window's slot directly with the row's index instead of clicking, so it works before
// the window is shown.
void show_entries(PlaylistArchiveWindow& window, const QString& name)
{
    window.on_playlist_selected(window.playlist_list()->model()->index(row_of(window, name), 0));
}

// The filters hide rows in the view and leave the model whole, so the model's row count alone
// would still include the playlists that were filtered out.
QStringList visible_names(PlaylistArchiveWindow& window)
{
    QStringList names;
    QAbstractItemModel* model = window.playlist_list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!window.playlist_list()->isRowHidden(row))
            names << model->index(row, 0).data().toString();
    }
    return names;
}

QStringList entry_lines(PlaylistArchiveWindow& window)
{
    QStringList lines;
    for (int row = 0; row < window.items_list()->count(); ++row)
        lines << window.items_list()->item(row)->text();
    return lines;
}

// Highlighted lines carry both the colour and the bold font; the others neither.
QStringList highlighted_lines(PlaylistArchiveWindow& window)
{
    QStringList lines;
    for (int row = 0; row < window.items_list()->count(); ++row) {
        const QListWidgetItem* item = window.items_list()->item(row);
        // An item without a background of its own has a brush of style NoBrush, so this catches
        // any colour, also a wrong one, which the next check then reports.
        const bool coloured = item->background().style() != Qt::NoBrush;
        if (coloured) {
            // A wrong look returns one describing line instead of the list. The caller's
            // comparison then fails and prints which entry was at fault.
            if (item->background().color() != HIGHLIGHT || !item->font().bold())
                return {QStringLiteral("wrong look: ") + item->text()};
            lines << item->text();
        } else if (item->font().bold()) {
            return {QStringLiteral("bold without colour: ") + item->text()};
        }
    }
    return lines;
}

// Triggers the tag's entry in the filter's menu. Triggering flips a checkable action, so different
// tags add up while choosing the same tag twice would clear it again. The text is matched by its
// end, which allows for something in front of the tag. QFAIL marks the test as failed but returns
// only from this helper.
void choose_tag(PlaylistArchiveWindow& window, const QString& tag)
{
    for (QAction* action : window.tag_filter()->menu()->actions()) {
        if (action->isCheckable() && action->text().endsWith(tag, Qt::CaseInsensitive)) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no tag entry %1").arg(tag)));
}

// Looks the type up by the item's data, such as ".mp3" or "url", and not by the text the user
// sees. findData() gives -1 for a type the list does not offer.
void choose_type(PlaylistArchiveWindow& window, const QString& type)
{
    const int index = window.file_type_combo()->findData(type);
    QVERIFY(index >= 0);
    window.file_type_combo()->setCurrentIndex(index);
}

// Opens the list's context menu as a right click or the menu key would, and takes `choice`.
QStringList open_context_menu(PlaylistArchiveWindow& window, const QPoint& position,
                              const QString& choice)
{
    // Has to exist before the event is sent: the menu opens and closes inside sendEvent(), and the
    // offered texts are read straight after it.
    MenuChooser chooser(choice);
    QWidget* viewport = window.playlist_list()->viewport();
    // A scroll area gets its context menu events through the viewport, so the position is in
    // viewport coordinates, with the global one derived from it.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, position, viewport->mapToGlobal(position));
    QApplication::sendEvent(viewport, &event);
    return chooser.offered;
}

// Gives the middle of the row in viewport coordinates. The list must be laid out for that, so the
// callers wait until the window is exposed.
QPoint over_row(PlaylistArchiveWindow& window, const QString& name)
{
    QListView* list = window.playlist_list();
    return list->visualRect(list->model()->index(row_of(window, name), 0)).center();
}

// Expects the state after a command that succeeded: search, type and tags back to their defaults,
// no row hidden and no playlist on display. Comparing the visible rows with the row count also
// holds for an emptied archive, where both are 0. A failed check returns from this helper only,
// and the caller goes on.
void verify_reset(PlaylistArchiveWindow& window)
{
    QCOMPARE(window.search_box()->text(), QString());
    QCOMPARE(window.file_type_combo()->currentIndex(), 0);
    QCOMPARE(window.tag_filter()->get_active_filters(), QStringList());
    QCOMPARE(visible_names(window).size(), window.playlist_list()->model()->rowCount());
    QCOMPARE(window.name_label()->text(), QStringLiteral("No playlist selected"));
    QCOMPARE(window.item_count_label()->text(), QStringLiteral("0 items"));
    QCOMPARE(window.items_list()->count(), 0);
}

} // namespace

// Drives the archive window over a small temporary store that each test fills anew through
// Archive. The helpers above change the search, type, tags and selection and read back rows,
// entries and highlighting. The commands are reached through the context menu or called directly,
// with an answerer put in place first because message boxes block. What they did is then checked
// in the store, the status bar, the restored signal and the window's reset.
class TestPlaylistArchiveWindow : public QObject {
    Q_OBJECT

private slots:
    void filters_keep_and_highlight_data();
    void filters_keep_and_highlight();
    void highlight_shows_under_the_program_style();
    void entries_are_numbered_by_kind();
    void type_list_comes_from_archived_asset_entries();
    void context_menu_data();
    void context_menu();
    void restoring_one_asks_nothing();
    void restoring_several_asks_with_yes_preselected_data();
    void restoring_several_asks_with_yes_preselected();
    void deleting_for_good_data();
    void deleting_for_good();
    void store_failures_data();
    void store_failures();
    void every_control_has_an_accessible_name();
};

void TestPlaylistArchiveWindow::filters_keep_and_highlight_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("tags");
    // The playlist whose entries are on display while the filters change. The columns before it
    // are the filters to set; those after it are the expected results.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("highlighted");

    QTest::newRow("no filter") << ""
                               << "" << QStringList{} << "Warm-up"
                               << QStringList{"Gig Set", "Repertoire", "Warm-up"} << "3 playlists"
                               << QStringList{};
    // The search text is trimmed and compared without regard to case, so "  LEAVES " finds Autumn
    // Leaves.
    QTest::newRow("search matching an entry only")
        << "  LEAVES "
        << "" << QStringList{} << "Repertoire" << QStringList{"Repertoire"}
        << "Showing 1 of 3 playlists" << QStringList{"1. Autumn Leaves"};
    // A match on the playlist's own name keeps it in the list but highlights nothing, because no
    // entry of Warm-up contains "warm".
    QTest::newRow("search matching the playlist's name")
        << "warm"
        << "" << QStringList{} << "Warm-up" << QStringList{"Warm-up"} << "Showing 1 of 3 playlists"
        << QStringList{};
    QTest::newRow("search matching a collection entry")
        << "standards"
        << "" << QStringList{} << "Gig Set" << QStringList{"Gig Set", "Repertoire"}
        << "Showing 2 of 3 playlists" << QStringList{"2. Standards (Collection)"};
    // Backing Track is also inside Standards, which does not count for Repertoire.
    QTest::newRow("search does not look into collections")
        << "backing"
        << "" << QStringList{} << "Gig Set" << QStringList{"Gig Set"} << "Showing 1 of 3 playlists"
        << QStringList{"1. Backing Track"};
    // Repertoire holds the .mp3 only by way of Standards, so it is hidden.
    QTest::newRow("type of an asset entry only")
        << ""
        << ".mp3" << QStringList{} << "Gig Set" << QStringList{"Gig Set"}
        << "Showing 1 of 3 playlists" << QStringList{"1. Backing Track"};
    // Links have no file extension; the type list gives them the value "url" instead.
    QTest::newRow("links") << ""
                           << "url" << QStringList{} << "Warm-up" << QStringList{"Warm-up"}
                           << "Showing 1 of 3 playlists" << QStringList{"2. Jazz Lesson"};
    // A playlist must carry all chosen tags, but they may be spread over its entries. One of the
    // tags is enough for an entry to be highlighted: Blues Scale has only exercise, Jazz Lesson
    // only lesson.
    QTest::newRow("two tags on different entries")
        << ""
        << "" << QStringList{"exercise", "lesson"} << "Warm-up" << QStringList{"Warm-up"}
        << "Showing 1 of 3 playlists" << QStringList{"1. Blues Scale", "2. Jazz Lesson"};
    QTest::newRow("a tag on an asset and a collection")
        << ""
        << "" << QStringList{"song"} << "Repertoire" << QStringList{"Gig Set", "Repertoire"}
        << "Showing 2 of 3 playlists"
        << QStringList{"1. Autumn Leaves", "2. Standards (Collection)"};
    // Warm-up has exercise but not song, so it disappears from the list. Its entries stay on
    // display all the same, and Blues Scale is highlighted for the one tag it has.
    QTest::newRow("tags no playlist carries together")
        << ""
        << "" << QStringList{"exercise", "song"} << "Warm-up" << QStringList{}
        << "Showing 0 of 3 playlists" << QStringList{"1. Blues Scale"};
    // Both filters must hold for the same playlist. Gig Set matches "gig" but has no .pdf entry,
    // and Warm-up has a .pdf but does not match "gig", so nothing is left.
    QTest::newRow("search and type together")
        << "gig"
        << ".pdf" << QStringList{} << "Gig Set" << QStringList{} << "Showing 0 of 3 playlists"
        << QStringList{};
}

// The shown playlist is clicked before the filters change: its highlighting has to follow them.
void TestPlaylistArchiveWindow::filters_keep_and_highlight()
{
    QFETCH(QString, search);
    QFETCH(QString, type);
    QFETCH(QStringList, tags);
    QFETCH(QString, shown);
    QFETCH(QStringList, visible);
    QFETCH(QString, count);
    QFETCH(QStringList, highlighted);
    Archive archive;
    PlaylistArchiveWindow window(archive.db.store(), nullptr);
    show_entries(window, shown);
    // Starting without highlights shows that those found at the end come from the filters set in
    // between.
    QCOMPARE(highlighted_lines(window), QStringList());

    window.search_box()->setText(search);
    // An empty type means the row leaves the combo box alone; its first entry has empty data too.
    if (!type.isEmpty())
        choose_type(window, type);
    for (const QString& tag : tags)
        choose_tag(window, tag);

    QCOMPARE(visible_names(window), visible);
    QCOMPARE(window.count_label()->text(), count);
    // Filtering does not change which playlist is on display, even when its own row is now hidden.
    QCOMPARE(window.name_label()->text(), QStringLiteral("Playlist: ") + shown);
    QCOMPARE(highlighted_lines(window), highlighted);
}

// The style sheet's item rule would otherwise paint over an entry's own background.
void TestPlaylistArchiveWindow::highlight_shows_under_the_program_style()
{
    Archive archive;
    PlaylistArchiveWindow window(archive.db.store(), nullptr);
    window.setStyleSheet(app_style_sheet());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Here the search is set before the entries are shown, the reverse of the previous test, so
    // the highlighting must also be applied while the entries are being filled in.
    window.search_box()->setText(QStringLiteral("jazz"));
    show_entries(window, QStringLiteral("Warm-up"));
    QListWidget* items = window.items_list();
    items->doItemsLayout(); // the list lays its new lines out on a later event otherwise
    const QImage image = items->viewport()->grab().toImage();
    const auto colour_at_left_of = [&](int row) {
        // Samples a point two pixels in from the left edge at half height, meant to hit the
        // entry's background and not its text.
        const QRect rect = items->visualItemRect(items->item(row));
        return image.pixelColor(rect.left() + 2, rect.center().y()).rgb();
    };
    // Row 1 is Jazz Lesson, which matches "jazz". Row 0, Blues Scale, is the counter-check:
    // without it, a list painted in one colour throughout would pass.
    QCOMPARE(colour_at_left_of(1), HIGHLIGHT.rgb());
    QVERIFY(colour_at_left_of(0) != HIGHLIGHT.rgb());
}

void TestPlaylistArchiveWindow::entries_are_numbered_by_kind()
{
    Archive archive;
    // An entry whose asset no longer exists.
    execute_sql(archive.db.store(),
                "UPDATE playlist_items SET item_id = 999 WHERE playlist_id = ? "
                "AND item_type = 'asset'",
                archive.gig_set);
    // Opened after the update, so the window reads the entry that points to asset 999, an id the
    // archive did not create.
    PlaylistArchiveWindow window(archive.db.store(), nullptr);
    QCOMPARE(window.item_count_label()->text(), QStringLiteral("0 items"));
    show_entries(window, QStringLiteral("Repertoire"));
    QCOMPARE(entry_lines(window), (QStringList{"1. Autumn Leaves", "2. Standards (Collection)"}));
    QCOMPARE(window.item_count_label()->text(), QStringLiteral("2 item(s)"));
    show_entries(window, QStringLiteral("Gig Set"));
    // The entry without an asset keeps its line and its number, so Standards is still number 2.
    QCOMPARE(entry_lines(window), (QStringList{"1. Unknown item", "2. Standards (Collection)"}));
}

// Neither the collection's members nor the playlists that are not archived count.
void TestPlaylistArchiveWindow::type_list_comes_from_archived_asset_entries()
{
    Archive archive;
    Store& store = archive.db.store();
    // The .wav file goes into Standards, which two archived playlists contain. Its type must still
    // be missing from the list, since it is an entry of neither.
    const qint64 wav = add_file(store, QStringLiteral("Drone"), QStringLiteral(".wav"),
                                QStringLiteral("audio/wav"))
                           .id;
    store.add_assets_to_collection(store.get_collection_by_name(QStringLiteral("Standards"))->id,
                                   {wav});
    PlaylistArchiveWindow window(store, nullptr);
    QStringList texts;
    QStringList types;
    for (int index = 0; index < window.file_type_combo()->count(); ++index) {
        texts << window.file_type_combo()->itemText(index);
        types << window.file_type_combo()->itemData(index).toString();
    }
    // The .pdf type is listed once although both Blues Scale and Autumn Leaves have it, and .txt
    // is absent because Loose Sheet is only in Practice Set.
    QCOMPARE(texts,
             (QStringList{"All File Types", "URLs", "MP3 files (*.mp3)", "PDF files (*.pdf)"}));
    QCOMPARE(types, (QStringList{"", "url", ".mp3", ".pdf"}));
}

void TestPlaylistArchiveWindow::context_menu_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("over_empty_space");
    QTest::addColumn<QString>("search");
    // Texts of the menu in order; the empty one in the middle stands between restoring and
    // deleting. An empty list means that no menu is offered.
    QTest::addColumn<QStringList>("offered");

    // A single playlist is named in the menu, several are only counted.
    QTest::newRow("one") << QStringList{"Repertoire"} << false << ""
                         << QStringList{"Restore 'Repertoire'", "",
                                        "Delete 'Repertoire' Permanently"};
    QTest::newRow("several") << QStringList{"Warm-up", "Gig Set"} << false << ""
                             << QStringList{"Restore 2 Playlists", "",
                                            "Delete 2 Playlists Permanently"};
    QTest::newRow("several, below the rows")
        << QStringList{"Warm-up", "Gig Set"} << true << ""
        << QStringList{"Restore 2 Playlists", "", "Delete 2 Playlists Permanently"};
    // A playlist the filters hide is not acted on, even while it stays selected.
    QTest::newRow("one of them hidden")
        << QStringList{"Warm-up", "Repertoire"} << false << "leaves"
        << QStringList{"Restore 'Repertoire'", "", "Delete 'Repertoire' Permanently"};
    // The position is over Repertoire's row, yet nothing is offered: the menu goes by the
    // selection and not by the row under the pointer.
    QTest::newRow("none") << QStringList{} << false << "" << QStringList{};
}

void TestPlaylistArchiveWindow::context_menu()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, over_empty_space);
    QFETCH(QString, search);
    QFETCH(QStringList, offered);
    Archive archive;
    PlaylistArchiveWindow window(archive.db.store(), nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Selected before the search is set, so in the row with a hidden playlist the filter hides
    // something that is already selected. Searching "leaves" hides Warm-up and only Repertoire is
    // left to act on.
    select(window, selected);
    window.search_box()->setText(search);
    const QPoint position =
        over_empty_space ? window.playlist_list()->viewport()->rect().bottomLeft() + QPoint(5, -5)
                         : over_row(window, QStringLiteral("Repertoire"));
    // Makes sure the point near the bottom left corner really misses the rows; in a list tall
    // enough to fill the view the case would test nothing.
    QVERIFY(!over_empty_space || !window.playlist_list()->indexAt(position).isValid());
    // "(nothing)" matches no entry, so no command runs and only the offered texts count.
    QCOMPARE(open_context_menu(window, position, QStringLiteral("(nothing)")), offered);
}

void TestPlaylistArchiveWindow::restoring_one_asks_nothing()
{
    Archive archive;
    // Declared before the window so that it outlives it: the window's commands write to this
    // status bar.
    QMainWindow main_window;
    PlaylistArchiveWindow window(archive.db.store(), &main_window);
    QSignalSpy restored(&window, &PlaylistArchiveWindow::playlist_restored);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Gives the reset something to undo. The text matches Repertoire, so the playlist stays
    // visible and can be restored.
    window.search_box()->setText(QStringLiteral("re"));
    show_entries(window, QStringLiteral("Repertoire"));
    select(window, {QStringLiteral("Repertoire")});

    // Answers No on purpose: an unexpected question would be recorded in boxes and would also keep
    // the playlist in the archive.
    MessageBoxAnswerer answerer(QMessageBox::No);
    open_context_menu(window, over_row(window, QStringLiteral("Repertoire")),
                      QStringLiteral("Restore 'Repertoire'"));
    QCOMPARE(answerer.boxes, QStringList());
    QCOMPARE(archive.archived_names(), (QStringList{"Gig Set", "Warm-up"}));
    QCOMPARE(restored.count(), 1);
    QCOMPARE(main_window.statusBar()->currentMessage(),
             QStringLiteral("Restored playlist 'Repertoire'"));
    verify_reset(window);
    QCOMPARE(visible_names(window), (QStringList{"Gig Set", "Warm-up"}));
    QCOMPARE(window.count_label()->text(), QStringLiteral("2 playlists"));
}

void TestPlaylistArchiveWindow::restoring_several_asks_with_yes_preselected_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("yes") << QMessageBox::Yes;
    QTest::newRow("no") << QMessageBox::No;
}

void TestPlaylistArchiveWindow::restoring_several_asks_with_yes_preselected()
{
    QFETCH(QMessageBox::StandardButton, answer);
    Archive archive;
    QMainWindow main_window;
    PlaylistArchiveWindow window(archive.db.store(), &main_window);
    QSignalSpy restored(&window, &PlaylistArchiveWindow::playlist_restored);
    // All three playlists match "a", Repertoire through Autumn Leaves for one, so no selected row
    // is hidden and both are still acted on.
    window.search_box()->setText(QStringLiteral("a"));
    select(window, {QStringLiteral("Gig Set"), QStringLiteral("Warm-up")});

    MessageBoxAnswerer answerer(answer);
    window.restore_playlists(window.selected_playlists());
    // Each recorded box is the title and the text, joined by a bar.
    QCOMPARE(answerer.boxes, QStringList{"Restore Playlists|Restore 2 selected playlists?"});
    // Yes is preselected because a restored playlist can be archived again; deleting for good
    // preselects No.
    QCOMPARE(answerer.default_buttons.front(), QMessageBox::Yes);
    const bool yes = answer == QMessageBox::Yes;
    QCOMPARE(archive.archived_names(),
             yes ? QStringList{"Repertoire"} : (QStringList{"Gig Set", "Repertoire", "Warm-up"}));
    // One signal for the whole command, not one for each playlist.
    QCOMPARE(restored.count(), yes ? 1 : 0);
    QCOMPARE(main_window.statusBar()->currentMessage(),
             yes ? QStringLiteral("Restored 2 playlists") : QString());
    if (yes) {
        verify_reset(window);
        QCOMPARE(window.count_label()->text(), QStringLiteral("1 playlist"));
    } else {
        // Declining is not followed by a reset, so the search the user typed stays.
        QCOMPARE(window.search_box()->text(), QStringLiteral("a"));
    }
}

void TestPlaylistArchiveWindow::deleting_for_good_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("count");

    QTest::newRow("one") << QStringList{"Warm-up"} << QMessageBox::Yes
                         << "Permanently delete playlist 'Warm-up'?"
                         << "Permanently deleted playlist 'Warm-up'"
                         << QStringList{"Gig Set", "Repertoire"} << "2 playlists";
    // With nothing left, the count label shows a sentence of its own instead of "0 playlists".
    QTest::newRow("all") << QStringList{"Warm-up", "Repertoire", "Gig Set"} << QMessageBox::Yes
                         << "Permanently delete 3 selected playlists?"
                         << "Permanently deleted 3 playlists" << QStringList{}
                         << "No archived playlists";
    QTest::newRow("declined") << QStringList{"Warm-up"} << QMessageBox::No
                              << "Permanently delete playlist 'Warm-up'?"
                              << "" << QStringList{"Gig Set", "Repertoire", "Warm-up"}
                              << "3 playlists";
}

void TestPlaylistArchiveWindow::deleting_for_good()
{
    QFETCH(QStringList, selected);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, question);
    QFETCH(QString, status);
    QFETCH(QStringList, left);
    QFETCH(QString, count);
    Archive archive;
    Store& store = archive.db.store();
    QMainWindow main_window;
    PlaylistArchiveWindow window(store, &main_window);
    QSignalSpy restored(&window, &PlaylistArchiveWindow::playlist_restored);
    // Warm-up is on display when it is deleted, so the reset also has to clear the name, the item
    // count and the entries.
    show_entries(window, QStringLiteral("Warm-up"));
    select(window, selected);

    MessageBoxAnswerer answerer(answer);
    window.delete_playlists_permanently(window.selected_playlists());
    QCOMPARE(answerer.boxes,
             QStringList{"Delete Permanently|" + question + "\n\nThis cannot be undone."});
    QCOMPARE(answerer.default_buttons.front(), QMessageBox::No);
    QCOMPARE(archive.archived_names(), left);
    QCOMPARE(main_window.statusBar()->currentMessage(), status);
    QCOMPARE(window.count_label()->text(), count);
    QCOMPARE(restored.count(), 0);
    // Deleted, not restored: the library's list is as before, and the entries went too.
    QCOMPARE(store.list_playlists().size(), std::size_t{1});
    if (answer == QMessageBox::Yes) {
        // Both rows answered with Yes delete Warm-up, so its id serves for either.
        QVERIFY(store.playlist_items(archive.warm_up).empty());
        verify_reset(window);
    }
}

void TestPlaylistArchiveWindow::store_failures_data()
{
    QTest::addColumn<QString>("command");
    // The title and first line of the expected box. The details of the error follow after a line
    // break and are not compared.
    QTest::addColumn<QString>("box");
    QTest::newRow("restoring") << "restore"
                               << "Error Restoring Playlists|An error occurred while restoring "
                                  "the playlists:";
    QTest::newRow("deleting") << "delete"
                              << "Error Deleting Playlists|An error occurred while deleting the "
                                 "playlists:";
    QTest::newRow("opening") << "open"
                             << "Error Opening Archive|The archived playlists could not be read:";
}

// The user's command gets an error box; the window's own reset after it, which fails too, only
// a console line.
void TestPlaylistArchiveWindow::store_failures()
{
    QFETCH(QString, command);
    QFETCH(QString, box);
    Archive archive;
    Store& store = archive.db.store();
    QMainWindow main_window;
    // Optional because the "open" case needs no window beforehand: there the opening itself has to
    // fail.
    std::optional<PlaylistArchiveWindow> window;
    if (command != QLatin1String("open")) {
        window.emplace(store, &main_window);
        select(*window, {QStringLiteral("Warm-up")});
    }
    // From here on, queries that name the playlists table fail. The window has to be built before
    // this, since it reads the archive when it opens.
    execute_sql(store, "ALTER TABLE playlists RENAME TO playlists_away");

    LogCapture log;
    // Deleting asks first, and only Yes lets the command get as far as the store.
    MessageBoxAnswerer answerer(QMessageBox::Yes);
    int restored = 0;
    if (command == QLatin1String("open")) {
        show_playlist_archive(store, &main_window, [&] { ++restored; });
    } else {
        QObject::connect(&*window, &PlaylistArchiveWindow::playlist_restored, [&] { ++restored; });
        if (command == QLatin1String("restore"))
            window->restore_playlists(window->selected_playlists());
        else
            window->delete_playlists_permanently(window->selected_playlists());
    }
    // The answerer also records the question asked before deleting, so only the error boxes are
    // counted.
    const QStringList error_boxes = answerer.boxes.filter(QStringLiteral("Error"));
    QCOMPARE(error_boxes.size(), 1);
    QVERIFY2(error_boxes.first().startsWith(box + u'\n'), qPrintable(error_boxes.first()));
    QVERIFY(error_boxes.first().contains(QStringLiteral("playlists")));
    // A failed command must not look like a success: no restored signal or callback, and no status
    // message.
    QCOMPARE(restored, 0);
    QCOMPARE(main_window.statusBar()->currentMessage(), QString());
    // Applies to restoring and deleting only, where the window reloads its list after the failed
    // command. Exactly one line shows that this second failure is reported once and without
    // another box.
    if (window) {
        const QStringList lines = log.messages(QStringLiteral("print"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(
                     QStringLiteral("[KVA] Could not read the archived playlists: ")),
                 qPrintable(lines.first()));
    }
}

void TestPlaylistArchiveWindow::every_control_has_an_accessible_name()
{
    Archive archive;
    PlaylistArchiveWindow window(archive.db.store(), nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList unnamed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Keeps the widgets that the Tab key reaches. The focus policy is a set of bits, so
        // testing the TabFocus bit also accepts StrongFocus and WheelFocus. Hidden widgets are
        // left out because the user cannot get to them.
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&window))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // A widget without an accessible interface counts as unnamed, as does one whose name is
        // only blanks. Class names are collected rather than failing at the first, so a failure
        // shows all of them.
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className());
    }
    QCOMPARE(unnamed, QStringList());
}

// As the class is declared in this source file, moc's output has to be included after it.
KORVANE_WIDGET_TEST_MAIN(TestPlaylistArchiveWindow)
#include "tst_playlist_archive_window.moc"
