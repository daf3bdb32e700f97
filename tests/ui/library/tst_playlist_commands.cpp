// The library window's playlist commands (new, rename, duplicate, archive, delete), the right
// pane's entries and members (opening them, their menus, removing them) and how the practice
// session and its window follow changes to the playlists and to the one it has loaded.

#include "practice_side.h"
#include "ui/library/library_window.h"

#include "audio/fake_audio_output.h"
#include "core/database/store.h"
#include "practice/practice_session.h"
#include "ui/library/collection_items_view.h"
#include "ui/library/playlist_items_view.h"
#include "ui/models/collection_items_model.h"
#include "ui/models/drag_payloads.h"
#include "ui/models/playlist_items_model.h"
#include "ui/models/playlist_list_model.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_window.h"
#include "window_management/window_manager_factory.h"

#include "support/library_fixture.h"
#include "support/modal_answer.h"
#include "support/simulated_system.h"
#include "support/simulated_ticks.h"
#include "support/simulated_time.h"
#include "support/widget_test_main.h"

#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::test;

namespace {

// Files Scale, Etude, Song, Tune and Piece (default minutes 1, 2, 3, 4 and 5; none exists on
// disk). Playlists: Daily (all five files in that order), Weekly (Etude), Old (archived). The
// collection Duo holds two files that exist and Scale.
struct Library {
    // Declared ahead of the ids below, which mean something only in this store. Tests create their
    // own Library, so changes made by one data row never reach the next.
    TemporaryStore db;
    // Holds Left.pdf and Right.pdf. QTemporaryDir deletes the directory when the fixture goes, so
    // the two files exist on disk exactly as long as the Library does.
    QTemporaryDir dir;
    // Ids in the order the names are added: files[0] is Scale, files[1] Etude, files[2] Song,
    // files[3] Tune and files[4] Piece. Tests index into this, so a new file belongs at the end.
    std::vector<qint64> files;
    qint64 daily = 0;
    qint64 weekly = 0;
    qint64 duo = 0;
    QStringList real_paths;

    // Fills the store before a test builds its window on it. The totals, row numbers and list
    // orders expected by the tests all come from the order of the calls here.
    Library()
    {
        Store& store = db.store();
        int minutes = 1;
        for (const char* name : {"Scale", "Etude", "Song", "Tune", "Piece"}) {
            files.push_back(add_file(store, QString::fromLatin1(name)).id);
            // The post-increment gives Scale 1 minute and Piece 5, so Daily adds up to 1+2+3+4+5 =
            // 15, the total the tests look for. Because the five values differ, a total also shows
            // which entries are left.
            store.update_practice_time(files.back(), minutes++);
        }
        daily = store.create_playlist(QStringLiteral("Daily")).id;
        store.add_to_playlist(daily, files);
        weekly = store.create_playlist(QStringLiteral("Weekly")).id;
        store.add_to_playlist(weekly, {files[1]});
        // Archiving takes Old out of the listed playlists, but its name stays taken. The rows that
        // type "Old" depend on that: the clash is with something the user cannot see in the list.
        store.archive_playlist(store.create_playlist(QStringLiteral("Old")).id);

        std::vector<qint64> members;
        for (const char* name : {"Left.pdf", "Right.pdf"}) {
            real_paths << dir.filePath(QString::fromLatin1(name));
            QFile file(real_paths.back());
            // Opening for writing is enough to create the file; it stays empty. The QFile closes
            // when it goes out of scope at the end of the iteration.
            file.open(QIODevice::WriteOnly);
            // The asset's name is the base name, so Left.pdf is stored as Left, which is how menus
            // and message boxes refer to it.
            members.push_back(
                store.add_asset(QFileInfo(file).baseName(), real_paths.back(), "application/pdf")
                    ->id);
        }
        // Scale has no file on disk and comes last, so the collection's rows are 0 Left, 1 Right
        // and 2 Scale, with the missing member after the two that can be opened.
        members.push_back(files[0]);
        duo = store.create_collection(QStringLiteral("Duo"), members).id;
    }

    // Names of the playlist's entries in stored order, read from the store and not from a window's
    // model, so a test can tell a saved change from one that is merely displayed.
    QStringList entries(qint64 playlist)
    {
        QStringList names;
        // An entry refers either to a file or to a collection. When the asset is not set the
        // collection is dereferenced unchecked, so one of the two has to be present.
        for (const PlaylistItem& entry : db->playlist_items(playlist))
            names << (entry.asset ? entry.asset->name : entry.collection->name);
        return names;
    }

    // Names of the listed playlists in the store's order. With the fixture untouched that is
    // Weekly, then Daily; the archived Old is not among them.
    QStringList playlist_names()
    {
        QStringList names;
        for (const Playlist& playlist : db->list_playlists())
            names << playlist.name;
        return names;
    }
};

// A practice session and its window on a silent metronome and a simulated desktop.

// Answers the window's text questions with `answer` (no value: cancelled) and records them as
// "title|label|proposed text".
QStringList* answer_text(LibraryWindow& window, std::optional<QString> answer)
{
    // The caller owns the returned list, while the window's asker keeps a bare pointer to it. Hold
    // it in a unique_ptr that lives until the last question has been asked. The answer is captured
    // by value and is the same for repeated questions.
    auto* asked = new QStringList;
    window.set_text_asker(
        [asked, answer](QWidget*, const QString& title, const QString& label, const QString& text) {
            *asked << title + u'|' + label + u'|' + text;
            return answer;
        });
    return asked;
}

// Loads a playlist the way a user would, by making its row current in the sidebar list and leaving
// the window to react. Names are compared exactly, and the first match wins.
void load(LibraryWindow& window, const QString& name)
{
    for (int row = 0; row < window.playlist_model()->rowCount(); ++row) {
        if (window.playlist_model()->playlist_at(row)->name == name) {
            window.playlist_list()->setCurrentIndex(window.playlist_model()->index(row, 0));
            return;
        }
    }
    // Reached when no row matched. QFAIL returns without a value, which is why this helper has to
    // stay void.
    QFAIL(qPrintable(QStringLiteral("no playlist %1").arg(name)));
}

// Looks among the listed playlists only, so an archived or deleted one is not found. The result is
// a copy and stays usable after the command under test has renamed or removed the playlist.
Playlist playlist_named(Store& store, const QString& name)
{
    for (const Playlist& playlist : store.list_playlists()) {
        if (playlist.name == name)
            return playlist;
    }
    // This function has to return a Playlist, so QFAIL with its bare return cannot be used here;
    // an exception ends the test instead.
    throw std::runtime_error("no such playlist");
}

// The status messages shown after it was made.
struct StatusLog {
    // Create it after the window is set up and its playlist loaded. Messages from those steps are
    // then left out and the tests can compare the whole list.
    explicit StatusLog(LibraryWindow& window)
    {
        QObject::connect(window.statusBar(), &QStatusBar::messageChanged, &context,
                         [this](const QString& text) {
                             // The status bar also signals with an empty text when a message is
                             // cleared or times out. Those signals would otherwise appear as extra
                             // entries.
                             if (!text.isEmpty())
                                 messages << text;
                         });
    }

    QStringList messages;
    // Receiver of the connection, which ends when this object is destroyed. Members are destroyed
    // in reverse order, so by standing after the list it disconnects the lambda before the list it
    // writes to is gone.
    QObject context;
};

// Waits until the window is really on screen. Tests that turn rows into pixel positions call this
// first, since the views have no dependable geometry before they are laid out.
void show(LibraryWindow& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// The point is in viewport coordinates, which is what both the drop events and the context menu
// handlers are given. The view has to be shown and the row scrolled into sight.
QPoint centre_of_row(QListView& view, int row)
{
    return view.visualRect(view.model()->index(row, 0)).center();
}

// Replaces the selection with exactly these rows; an empty list leaves nothing selected. It goes
// through the selection model with the plain Select flag, so the rows accumulate instead of
// replacing one another.
void select_rows(QListView& view, const std::vector<int>& rows)
{
    view.clearSelection();
    for (const int row : rows)
        view.selectionModel()->select(view.model()->index(row, 0), QItemSelectionModel::Select);
}

// A drag that enters the view's viewport and is dropped there, as the drag machinery sends it:
// only a view that took the entering drag receives the drop.
bool drop(QListView& view, const QMimeData& data, QPoint position)
{
    // Both actions are offered because the same helper serves drops of library items and moves of
    // an entry within its own list.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(position, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers synchronously. The view has therefore answered the entering drag before
    // the drop is sent, and the mime data only has to live until this function returns.
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDropEvent event(position, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
    // An accepted event alone is not enough: a view may accept it and still set the action to
    // IgnoreAction, which counts as refused here.
    return event.isAccepted() && event.dropAction() != Qt::IgnoreAction;
}

} // namespace

// Qt Test calls a slot once for each row that the slot with the same name plus _data supplies. The
// order of the columns must match the order of the values streamed into a row, and QFETCH finds a
// column by its name.
class TestPlaylistCommands : public QObject {
    Q_OBJECT

private slots:
    void new_playlist_data();
    void new_playlist();
    void renaming_data();
    void renaming();
    void duplicating_data();
    void duplicating();
    void failed_duplicate_leaves_no_copy();
    void archiving_and_deleting_data();
    void archiving_and_deleting();
    void removing_entries_2_and_4_of_five();
    void removing_the_only_member_of_a_collection();
    void practice_window_follows_data();
    void practice_window_follows();
    void opening_entries_data();
    void opening_entries();
    void context_menus_data();
    void context_menus();
    void store_failures_in_commands_data();
    void store_failures_in_commands();
};

// The typed column separates no value, which is a cancelled question, from an empty string, which
// is a confirmed one. The order within the playlists column does not matter, since the test sorts
// before it compares.
void TestPlaylistCommands::new_playlist_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QStringList>("playlists");
    QTest::addColumn<QString>("status");
    // Only the beginning of the expected box, because the store's own error text follows it. An
    // empty string means that no box may appear.
    QTest::addColumn<QString>("box");

    QTest::newRow("a name") << std::optional<QString>("Evening")
                            << QStringList{"Daily", "Weekly", "Evening"}
                            << "Created playlist 'Evening'"
                            << "";
    // Creating does not trim: two spaces are a valid name and are stored as they are. Renaming
    // trims, and refuses the same input.
    QTest::newRow("spaces only, kept as typed")
        << std::optional<QString>("  ") << QStringList{"Daily", "Weekly", "  "}
        << "Created playlist '  '"
        << "";
    // An empty name is dropped silently, with neither a box nor a status message, just like
    // cancelling.
    QTest::newRow("empty") << std::optional<QString>("") << QStringList{"Weekly", "Daily"} << ""
                           << "";
    QTest::newRow("cancelled") << std::optional<QString>() << QStringList{"Weekly", "Daily"} << ""
                               << "";
    // The name is free as far as the sidebar shows, so the clash only comes to light when the
    // store refuses. This is the one row that expects both a status message and a box.
    QTest::newRow("an archived playlist's name")
        << std::optional<QString>("Old") << QStringList{"Weekly", "Daily"}
        << "Error creating playlist"
        << "Error Creating Playlist|An error occurred while creating the playlist:\n";
}

// Runs the command with a prepared answer and then checks the store and the sidebar model
// separately, so a playlist that is stored but not listed, or listed but not stored, makes the
// test fail.
void TestPlaylistCommands::new_playlist()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(QStringList, playlists);
    QFETCH(QString, status);
    QFETCH(QString, box);
    Library library;
    LibraryWindow window(library.db.store());
    std::unique_ptr<QStringList> asked(answer_text(window, typed));

    StatusLog log(window);
    MessageBoxAnswerer answerer;
    window.on_new_playlist();

    QCOMPARE(*asked, QStringList{"New Playlist|Name|"});
    QStringList listed = column_texts(*window.playlist_model());
    QStringList stored = library.playlist_names();
    // All three lists are sorted because this test is about which playlists exist. Where a new one
    // appears in the sidebar is checked by the practice window test.
    listed.sort();
    stored.sort();
    playlists.sort();
    QCOMPARE(stored, playlists);
    QCOMPARE(listed, playlists);
    QCOMPARE(log.messages, status.isEmpty() ? QStringList{} : QStringList{status});
    QCOMPARE(answerer.boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QVERIFY2(answerer.boxes.first().startsWith(box), qPrintable(answerer.boxes.first()));
    // Nothing was loaded beforehand and creating a playlist does not load it. Duplicating behaves
    // differently and does load its result.
    QCOMPARE(window.current_playlist_id(), std::nullopt);
}

// Here the order within the playlists column does count: a renamed playlist keeps its place, so
// Weekly, Daily becomes Weekly, Morning. The box column holds the complete text.
void TestPlaylistCommands::renaming_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QStringList>("playlists");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("box");

    QTest::newRow("trimmed") << std::optional<QString>("  Morning ")
                             << QStringList{"Weekly", "Morning"} << "Playlist: Morning"
                             << "";
    // Trimmed, " Daily " equals the present name. That counts as no change: there is no box and,
    // unlike a real rename, no status message.
    QTest::newRow("same after trimming")
        << std::optional<QString>(" Daily ") << QStringList{"Weekly", "Daily"} << "Playlist: Daily"
        << "";
    QTest::newRow("cancelled") << std::optional<QString>() << QStringList{"Weekly", "Daily"}
                               << "Playlist: Daily"
                               << "";
    // Three spaces trim to nothing, and the user is told so. Compare the new playlist command,
    // which accepts spaces and ignores an empty name without a word.
    QTest::newRow("empty") << std::optional<QString>("   ") << QStringList{"Weekly", "Daily"}
                           << "Playlist: Daily"
                           << "Invalid Playlist Name|Playlist name cannot be empty.";
    const QString refused = QStringLiteral("Rename Failed|Could not rename playlist to '%1'.\n\n"
                                           "A playlist with that name may already exist.");
    // Renaming compares names without regard to case, so "weekly" collides with Weekly.
    QTest::newRow("another's name in another case")
        << std::optional<QString>("weekly") << QStringList{"Weekly", "Daily"} << "Playlist: Daily"
        << refused.arg("weekly");
    // Archived playlists take part in the comparison as well, although the sidebar does not list
    // them.
    QTest::newRow("an archived playlist's name")
        << std::optional<QString>("Old") << QStringList{"Weekly", "Daily"} << "Playlist: Daily"
        << refused.arg("Old");
}

// Daily is loaded first because a rename has to reach three places: the store, the sidebar and the
// label above the loaded playlist's entries.
void TestPlaylistCommands::renaming()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(QStringList, playlists);
    QFETCH(QString, label);
    QFETCH(QString, box);
    Library library;
    LibraryWindow window(library.db.store());
    load(window, "Daily");
    std::unique_ptr<QStringList> asked(answer_text(window, typed));

    StatusLog status(window);
    MessageBoxAnswerer answerer;
    // The playlist is looked up just before the call, while it still has its old name; that name
    // appears in the question and as the proposed text.
    window.rename_playlist(playlist_named(library.db.store(), "Daily"));

    QCOMPARE(*asked, QStringList{"Rename Playlist|Enter new name for 'Daily':|Daily"});
    QCOMPARE(library.playlist_names(), playlists);
    QCOMPARE(column_texts(*window.playlist_model()), playlists);
    QCOMPARE(window.lbl_pl()->text(), label);
    QCOMPARE(answerer.boxes, box.isEmpty() ? QStringList{} : QStringList{box});
    // Only the "trimmed" row ends with a playlist called Morning, so it alone expects a status
    // message. The row that trims to the same name expects none.
    const bool renamed = playlists.contains(QStringLiteral("Morning"));
    QCOMPARE(status.messages,
             renamed ? QStringList{"Renamed playlist to 'Morning'"} : QStringList{});
}

// Cases for the name given to the copy. A clash can be noticed in two places, and they produce
// different boxes: one names the listed playlist in the way, the other passes on the store's
// error.
void TestPlaylistCommands::duplicating_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("copy"); // empty: nothing is created
    QTest::addColumn<QString>("box");

    QTest::newRow("the proposed name") << std::optional<QString>("Daily (Copy)") << "Daily"
                                       << "Daily (Copy)"
                                       << "";
    // " weekly " is trimmed and then accepted next to Weekly: case counts when duplicating,
    // whereas a rename to the same text is refused.
    QTest::newRow("a name in another case") << std::optional<QString>(" weekly ") << "Daily"
                                            << "weekly"
                                            << "";
    QTest::newRow("an empty playlist") << std::optional<QString>("Blank") << "Empty"
                                       << "Blank"
                                       << "";
    QTest::newRow("cancelled") << std::optional<QString>() << "Daily"
                               << ""
                               << "";
    // An exact match with a listed playlist is reported with a box of its own that names the
    // playlist.
    QTest::newRow("a listed playlist's name")
        << std::optional<QString>("Weekly") << "Daily"
        << ""
        << "Duplicate Name|A playlist named 'Weekly' already exists.\n\n"
           "Please choose a different name.";
    // Old is not listed, so the check against listed names does not catch it and the store's
    // refusal is reported instead. Only the start of that text is given here.
    QTest::newRow("an archived playlist's name")
        << std::optional<QString>("Old") << "Daily"
        << ""
        << "Error Duplicating Playlist|An error occurred while duplicating the playlist:\n";
}

// Follows one duplication through its question, the stored entries, the status message and the
// window, which has to switch from the source to the copy. Rows that create nothing stop after
// checking that the playlists are as before.
void TestPlaylistCommands::duplicating()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(QString, source);
    QFETCH(QString, copy);
    QFETCH(QString, box);
    Library library;
    Store& store = library.db.store();
    // Created before the window, so that its sidebar lists the playlist when it is built and
    // load() can find it.
    store.create_playlist(QStringLiteral("Empty"));
    // The source's own minutes stay behind: the copy takes the files' defaults.
    for (const PlaylistItem& entry : store.playlist_items(library.daily))
        store.update_playlist_item_time(entry.id, 30);
    LibraryWindow window(store);
    load(window, source);
    std::unique_ptr<QStringList> asked(answer_text(window, typed));
    // Taken after the extra playlist was added, so it is the right thing to compare with when no
    // copy is made.
    const QStringList before = library.playlist_names();

    StatusLog status(window);
    MessageBoxAnswerer answerer;
    window.duplicate_playlist(playlist_named(store, source));

    // For Daily the proposed name is "Daily (Copy)". Only the first question is compared.
    QCOMPARE(
        asked->first(),
        QStringLiteral("Duplicate Playlist|Enter name for copy of '%1':|%1 (Copy)").arg(source));
    QCOMPARE(answerer.boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QVERIFY2(answerer.boxes.first().startsWith(box), qPrintable(answerer.boxes.first()));
    if (copy.isEmpty()) {
        QCOMPARE(library.playlist_names(), before);
        return;
    }
    const Playlist made = playlist_named(store, copy);
    const QStringList entries = library.entries(made.id);
    QCOMPARE(entries, library.entries(playlist_named(store, source).id));
    QCOMPARE(
        status.messages,
        QStringList{
            QStringLiteral("Created playlist '%1' with %2 items").arg(copy).arg(entries.size())});
    // The copy is selected and loaded.
    QCOMPARE(window.current_playlist_id(), made.id);
    // The sidebar's current row is checked as well as the loaded id, because a copy could be
    // loaded while the source still stays highlighted.
    QCOMPARE(window.playlist_model()->playlist_at(window.playlist_list()->currentIndex().row())->id,
             made.id);
    // Had the source's minutes been carried over, five entries of 30 would show 150; the files'
    // defaults give 15. The copy of the empty playlist shows 0.
    QCOMPARE(window.total_time_label()->text(),
             QStringLiteral("Total Time: %1 min").arg(entries.isEmpty() ? 0 : 15));
}

// A duplicate is written in several steps, and this test breaks it in the middle. Positions start
// at 0, so the trigger lets two entries in and refuses the third. It fires on inserts only and
// therefore leaves Daily's existing entry at position 2 alone.
void TestPlaylistCommands::failed_duplicate_leaves_no_copy()
{
    Library library;
    Store& store = library.db.store();
    LibraryWindow window(store);
    load(window, "Daily");
    std::unique_ptr<QStringList> asked(answer_text(window, QStringLiteral("Daily (Copy)")));
    // The copy is created; its third entry cannot be written.
    execute_sql(store, "CREATE TRIGGER refuse_third BEFORE INSERT ON playlist_items "
                       "WHEN NEW.position = 2 BEGIN SELECT RAISE(ABORT, 'disk is full'); END");

    MessageBoxAnswerer answerer;
    window.duplicate_playlist(playlist_named(store, "Daily"));

    QCOMPARE(answerer.boxes,
             QStringList{"Error Duplicating Playlist|An error occurred while duplicating the "
                         "playlist:\ndisk is full"});
    // The half-filled copy has to be gone from the store and from the sidebar, and the source has
    // to remain the loaded playlist.
    QCOMPARE(library.playlist_names(), (QStringList{"Weekly", "Daily"}));
    QCOMPARE(column_texts(*window.playlist_model()), (QStringList{"Weekly", "Daily"}));
    QCOMPARE(window.current_playlist_id(), library.daily);
}

// Archiving and deleting share one test since they differ only in wording and in what the store
// keeps. Both are tried on the loaded playlist and on another one, because only the first must
// empty the right pane.
void TestPlaylistCommands::archiving_and_deleting_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("status");

    const QString archive = QStringLiteral("Archive Playlist|Archive playlist '%1'?\n\n"
                                           "You can restore it later from the archive.");
    const QString remove =
        QStringLiteral("Delete Playlist|Delete playlist '%1'?\n\nThis cannot be undone.");
    QTest::newRow("archiving the loaded playlist")
        << "archive"
        << "Daily" << QMessageBox::Yes << archive.arg("Daily") << "Archived playlist 'Daily'";
    QTest::newRow("archiving another playlist")
        << "archive"
        << "Weekly" << QMessageBox::Yes << archive.arg("Weekly") << "Archived playlist 'Weekly'";
    QTest::newRow("deleting the loaded playlist")
        << "delete"
        << "Daily" << QMessageBox::Yes << remove.arg("Daily") << "Deleted playlist 'Daily'";
    QTest::newRow("deleting another playlist")
        << "delete"
        << "Weekly" << QMessageBox::Yes << remove.arg("Weekly") << "Deleted playlist 'Weekly'";
    // After No there is no status message, and the test expects the playlist to be listed and
    // loaded as before.
    QTest::newRow("declining") << "delete"
                               << "Daily" << QMessageBox::No << remove.arg("Daily") << "";
}

void TestPlaylistCommands::archiving_and_deleting()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, question);
    QFETCH(QString, status);
    Library library;
    Store& store = library.db.store();
    LibraryWindow window(store);
    load(window, "Daily");
    // Fetched in advance: after either command the playlist is no longer listed, so
    // playlist_named() would throw. The later checks need its id.
    const Playlist playlist = playlist_named(store, target);

    StatusLog log(window);
    MessageBoxAnswerer answerer(answer);
    if (command == QLatin1String("archive"))
        window.archive_playlist(playlist);
    else
        window.delete_playlist(playlist);

    QCOMPARE(answerer.boxes, QStringList{question});
    // The confirmation has No as its default button, so pressing Enter by accident does not remove
    // a playlist.
    QCOMPARE(answerer.default_buttons.front(), QMessageBox::No);
    QCOMPARE(log.messages, status.isEmpty() ? QStringList{} : QStringList{status});
    const bool done = answer == QMessageBox::Yes;
    QCOMPARE(column_texts(*window.playlist_model()).contains(target), !done);
    // An archived playlist can still be fetched by its id, while a deleted one cannot. That is the
    // difference between the two commands once both have left the sidebar.
    QCOMPARE(store.get_playlist(playlist.id).has_value(), !done || command == u"archive");
    // The right pane is emptied only when the playlist that went was the loaded one. With Weekly
    // as the target, Daily keeps its label, its 5 rows and its 15 minutes.
    const bool cleared = done && target == QLatin1String("Daily");
    QCOMPARE(window.lbl_pl()->text(),
             cleared ? QStringLiteral("No playlist selected") : QStringLiteral("Playlist: Daily"));
    QCOMPARE(window.current_playlist_id(), cleared ? std::nullopt : std::optional(library.daily));
    QCOMPARE(window.pl_items_model()->rowCount(), cleared ? 0 : 5);
    QCOMPARE(window.total_time_label()->text(),
             cleared ? QStringLiteral("Total Time: 0 min") : QStringLiteral("Total Time: 15 min"));
}

// Checks that several entries can go in one command whatever order their rows are given in, and
// that the remaining ones are numbered again without gaps.
void TestPlaylistCommands::removing_entries_2_and_4_of_five()
{
    Library library;
    Store& store = library.db.store();
    LibraryWindow window(store);
    load(window, "Daily");

    StatusLog status(window);
    {
        // The inner block ends this answerer before the one that says No is created, so the two
        // are not active together.
        MessageBoxAnswerer answerer(QMessageBox::Yes);
        // Rows count from 0: row 1 is Etude and row 3 is Tune. If the rows were taken out one by
        // one in ascending order without adjustment, removing 1 would shift Tune to row 2 and the
        // second removal would hit Piece.
        window.delete_playlist_items({3, 1});
        QCOMPARE(answerer.boxes, QStringList{"Delete Items|Remove 2 items from this playlist?"});
        QCOMPARE(answerer.default_buttons.front(), QMessageBox::No);
    }
    QCOMPARE(library.entries(library.daily), (QStringList{"Scale", "Song", "Piece"}));
    std::vector<int> positions;
    for (const PlaylistItem& entry : store.playlist_items(library.daily))
        positions.push_back(entry.position);
    // The stored positions 0, 2 and 4 have been closed up to 0, 1 and 2.
    QCOMPARE(positions, (std::vector<int>{0, 1, 2}));
    QCOMPARE(window.pl_items_model()->rowCount(), 3);
    // Scale 1, Song 3 and Piece 5 make 9 minutes.
    QCOMPARE(window.total_time_label()->text(), QStringLiteral("Total Time: 9 min"));
    QCOMPARE(status.messages, QStringList{"Removed 2 item(s) from playlist"});

    // One entry is named in the question; No keeps it.
    MessageBoxAnswerer declining(QMessageBox::No);
    // Row 2 is Piece by now, after the first removal; in the full playlist it was Song.
    window.delete_playlist_items({2});
    QCOMPARE(declining.boxes, QStringList{"Delete Item|Remove 'Piece' from this playlist?"});
    QCOMPARE(library.entries(library.daily).size(), 3);
}

// The collection ends up with no members. That must leave an empty list in the window and must not
// touch the file itself, since membership is stored apart from the library's files.
void TestPlaylistCommands::removing_the_only_member_of_a_collection()
{
    Library library;
    Store& store = library.db.store();
    const qint64 solo = store.create_collection(QStringLiteral("Solo"), {library.files[2]}).id;
    LibraryWindow window(store);
    // The members are put on display directly through the model, without going through the library
    // list or a loaded playlist.
    window.collection_items_model()->set_collection(solo);

    StatusLog status(window);
    MessageBoxAnswerer answerer(QMessageBox::Yes);
    window.delete_collection_items({0});

    QCOMPARE(answerer.boxes, QStringList{"Remove Item|Remove 'Song' from this collection?"});
    QCOMPARE(answerer.default_buttons.front(), QMessageBox::No);
    QVERIFY(store.get_collection_items(solo).empty());
    QCOMPARE(window.collection_items_model()->rowCount(), 0);
    // The file stays in the library; the filters ran after the removal.
    QVERIFY(store.get_asset(library.files[2]).has_value());
    // The order matters here: the removal is reported first and the filter's message comes after
    // it, so the latter is what remains in the status bar.
    QCOMPARE(status.messages,
             (QStringList{"Removed 1 item(s) from collection", "Showing all items"}));
}

// Actions taken in the library window and what the practice window should show afterwards. An
// empty practised column means that the session must have let go of its playlist altogether.
void TestPlaylistCommands::practice_window_follows_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("practised"); // the practice window's entries afterwards
    QTest::addColumn<QStringList>("sidebar");

    const QStringList both{"Weekly", "Daily"};
    QTest::newRow("deleting its playlist") << "delete" << QStringList{} << QStringList{"Weekly"};
    QTest::newRow("archiving its playlist") << "archive" << QStringList{} << QStringList{"Weekly"};
    // Row 1, Etude, is removed. It stands before the practised entry, so Song moves up from row 2
    // to row 1 and has to remain current all the same.
    QTest::newRow("removing entries")
        << "remove" << QStringList{"Scale", "Song", "Tune", "Piece"} << both;
    // The new playlist appears at the top of the practice sidebar, and the loaded one is left
    // alone.
    QTest::newRow("a new playlist")
        << "new" << QStringList{"Scale", "Etude", "Song", "Tune", "Piece"}
        << QStringList{"Evening", "Weekly", "Daily"};
    // The collection is dropped on row 0 and is still added at the end, as one entry and not as
    // its three members.
    QTest::newRow("dropping library rows")
        << "drop" << QStringList{"Scale", "Etude", "Song", "Tune", "Piece", "Duo"} << both;
    // Scale is dragged from row 0 onto row 2 and ends up there: Etude and Song each move up by one
    // place.
    QTest::newRow("moving an entry")
        << "move" << QStringList{"Etude", "Song", "Scale", "Tune", "Piece"} << both;
    QTest::newRow("reordering the playlists")
        << "reorder" << QStringList{"Scale", "Etude", "Song", "Tune", "Piece"}
        << QStringList{"Daily", "Weekly"};
}

// Library window and practice session share one store. The test changes playlists through the
// first and reads the result from the second, without asking the practice side to reload in
// between.
void TestPlaylistCommands::practice_window_follows()
{
    QFETCH(QString, action);
    QFETCH(QStringList, practised);
    QFETCH(QStringList, sidebar);
    Library library;
    Store& store = library.db.store();
    // Declared before the library window, which receives a plain pointer to the session. Locals
    // are destroyed in reverse order, so the window goes before the session it refers to.
    PracticeSide practice(store);
    LibraryWindow window(store);
    window.set_practice_session(practice.session.get());
    show(window);
    load(window, "Daily");
    // Fills the practice window's sidebar with the state before the action, so the later
    // comparison shows whether it followed the change.
    practice.window->_populate_playlists();
    // Starts at the third entry, Song. None of the actions removes that entry on its own, so it
    // may stop being current only when the whole playlist goes.
    practice.session->load_playlist(library.daily, library.db->playlist_items(library.daily)[2].id);

    MessageBoxAnswerer answerer(QMessageBox::Yes);
    PlaylistItemsView& view = *window.playlist_items_view();
    if (action == QLatin1String("delete")) {
        window.delete_playlist(playlist_named(store, "Daily"));
    } else if (action == QLatin1String("archive")) {
        window.archive_playlist(playlist_named(store, "Daily"));
    } else if (action == QLatin1String("remove")) {
        window.delete_playlist_items({1});
    } else if (action == QLatin1String("new")) {
        // The recorded questions live only in this branch. That is long enough, since nothing asks
        // for text after the command.
        std::unique_ptr<QStringList> asked(answer_text(window, QStringLiteral("Evening")));
        window.on_new_playlist();
    } else if (action == QLatin1String("drop")) {
        QMimeData data;
        // The payload carries one collection and no single files.
        drag_payloads::write_library_ids(data, {}, {library.duo});
        QVERIFY(drop(view, data, centre_of_row(view, 0)));
    } else if (action == QLatin1String("move")) {
        QMimeData data;
        drag_payloads::write_item_row(data, 0);
        // Names the view itself as the place where the drag began, which makes this a move inside
        // the list and not a drop from elsewhere.
        drag_payloads::set_origin(data, &view);
        QVERIFY(drop(view, data, centre_of_row(view, 2)));
    } else {
        // mimeData() hands over a new object that belongs to the caller, hence the delete below.
        // Row 0 is Weekly.
        QMimeData* data = window.playlist_model()->mimeData({window.playlist_model()->index(0)});
        // Row 2 is the position after the last of the two playlists. Weekly is taken from row 0
        // and put there, which gives Daily, Weekly.
        QVERIFY(window.playlist_model()->dropMimeData(data, Qt::MoveAction, 2, 0, {}));
        delete data;
        // The loaded playlist stays loaded.
        QCOMPARE(window.current_playlist_id(), library.daily);
    }

    // Read from the practice window's own model, since the store would show the new state even if
    // the practice side had not noticed it.
    QStringList shown;
    for (int row = 0; row < practice.window->pl_items_model()->rowCount(); ++row) {
        const PlaylistItem entry = *practice.window->pl_items_model()->item_at(row);
        shown << (entry.asset ? entry.asset->name : entry.collection->name);
    }
    QCOMPARE(shown, practised);
    QCOMPARE(practice.sidebar(), sidebar);
    // The session has a playlist exactly when entries are expected. Both deleting and archiving
    // the loaded playlist must unload it, although an archived one still exists in the store.
    QCOMPARE(practice.session->playlist_id().has_value(), !practised.isEmpty());
    // The entry being practised stays current while it is listed.
    if (practised.isEmpty())
        QVERIFY(!practice.session->current_entry());
    else
        QCOMPARE(practice.session->current_entry()->asset->name, QStringLiteral("Song"));
}

// The opened column lists what is handed to the opener, whether or not the opener succeeds. A file
// that is missing on disk is never handed over, so it shows up in the box alone.
void TestPlaylistCommands::opening_entries_data()
{
    QTest::addColumn<QString>("open"); // what is double-clicked
    QTest::addColumn<bool>("opener_fails");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("box");

    // Left and Right are opened although Scale is missing: one bad member does not stop the
    // others. All three count in the total, hence "2 of 3".
    QTest::newRow("a collection with a missing member")
        << "Duo entry" << false << QStringList{"Left", "Right"}
        << "Some Files Could Not Be Opened|Opened 2 of 3 files.\n\nFile not found: Scale";
    // The opener is still tried on the second file after it failed on the first. The reasons are
    // listed in member order, and the missing file gets its own wording.
    QTest::newRow("a collection the opener refuses")
        << "Duo entry" << true << QStringList{"Left", "Right"}
        << "Some Files Could Not Be Opened|Opened 0 of 3 files.\n\nError opening Left: no "
           "viewer\nError opening Right: no viewer\nFile not found: Scale";
    QTest::newRow("a missing file entry")
        << "Scale entry" << false << QStringList{}
        << "File Not Found|One or more files in 'Scale' could not be found.\n\n"
           "Files may have been moved or deleted.";
    QTest::newRow("a file entry the opener refuses")
        << "Left entry" << true << QStringList{"Left"}
        << "Error Opening File|An error occurred while opening 'Left':\nno viewer";
    QTest::newRow("a member") << "Right member" << false << QStringList{"Right"} << "";
    QTest::newRow("a missing member")
        << "Scale member" << false << QStringList{}
        << "File Not Found|File 'Scale' could not be found.\n\nIt may have been moved or deleted.";
}

// Replaces the opener with one that records the request, so no viewer is started, and can be told
// to fail. The missing file is found before the opener comes into play.
void TestPlaylistCommands::opening_entries()
{
    QFETCH(QString, open);
    QFETCH(bool, opener_fails);
    QFETCH(QStringList, opened);
    QFETCH(QString, box);
    Library library;
    Store& store = library.db.store();
    const qint64 mixed = store.create_playlist(QStringLiteral("Mixed")).id;
    const std::vector<CollectionItem> members = store.get_collection_items(library.duo);
    // Mixed is filled with two calls because files and collections are added under different
    // kinds. The result is row 0 Scale, row 1 Left and row 2 Duo.
    store.add_to_playlist(mixed, {library.files[0], members[0].asset_id});
    store.add_to_playlist(mixed, {library.duo}, QStringLiteral("collection"));
    LibraryWindow window(store);
    load(window, "Mixed");
    window.collection_items_model()->set_collection(library.duo);
    QStringList asked;
    // Captures local variables by reference, so files may be opened only while this function is
    // running.
    window.set_item_opener([&](const QString& path, const std::optional<QString>&) {
        asked << QFileInfo(path).baseName();
        return opener_fails ? OpenResult{false, QStringLiteral("no viewer"), std::nullopt}
                            : OpenResult{};
    });

    MessageBoxAnswerer answerer;
    // In the order of the playlist's rows, so the position of a name in this list is the row to
    // open.
    const QStringList rows{"Scale entry", "Left entry", "Duo entry"};
    if (open.endsWith(QLatin1String("entry"))) {
        window.on_open_selected_playlist_item(window.pl_items_model()->index(rows.indexOf(open)));
    } else {
        // The members are Left, Right and Scale, so anything that does not start with Right means
        // the missing file in row 2.
        const int row = open.startsWith(u"Right") ? 1 : 2;
        window.on_open_selected_collection_item(window.collection_items_model()->index(row));
    }
    QCOMPARE(asked, opened);
    QCOMPARE(answerer.boxes, box.isEmpty() ? QStringList{} : QStringList{box});
}

// The selection and the pointer are set separately, because the menus take both into account. An
// empty offered column means that no menu may open.
void TestPlaylistCommands::context_menus_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<std::vector<int>>("selected");
    QTest::addColumn<int>("pointer"); // the row under the pointer, or -1 for empty space
    QTest::addColumn<QStringList>("offered");

    QTest::newRow("a playlist") << "playlists" << std::vector<int>{0} << 0
                                << QStringList{"Rename Playlist 'Daily'...",
                                               "Archive Playlist 'Daily'",
                                               "Duplicate Playlist 'Daily'...", "",
                                               "Delete Playlist 'Daily'"};
    // A playlist is selected, but the pointer is on empty space: the menu belongs to the row under
    // the pointer, so none is expected.
    QTest::newRow("below the playlists")
        << "playlists" << std::vector<int>{0} << -1 << QStringList{};
    QTest::newRow("one entry") << "entries" << std::vector<int>{2} << 2
                               << QStringList{"Delete 'Song' from Playlist"};
    // With several rows selected the command covers the whole selection and gives a count, 3 here,
    // where a single entry is called by its name.
    QTest::newRow("three entries") << "entries" << std::vector<int>{0, 2, 4} << 2
                                   << QStringList{"Delete 3 Items from Playlist"};
    // The pointer is over an entry, yet nothing is selected, so there is nothing to act on and no
    // menu.
    QTest::newRow("no entry selected") << "entries" << std::vector<int>{} << 2 << QStringList{};
    QTest::newRow("one member") << "members" << std::vector<int>{0} << 0
                                << QStringList{"Remove 'Left' from Collection"};
    QTest::newRow("two members") << "members" << std::vector<int>{0, 2} << 0
                                 << QStringList{"Remove 2 Items from Collection"};
}

// Sets up one of three lists, opens its menu at a point and compares the texts offered. The window
// is shown first, because the point is worked out from the laid-out rows.
void TestPlaylistCommands::context_menus()
{
    QFETCH(QString, list);
    QFETCH(std::vector<int>, selected);
    QFETCH(int, pointer);
    QFETCH(QStringList, offered);
    Library library;
    LibraryWindow window(library.db.store());
    window.collection_items_model()->set_collection(library.duo);
    load(window, "Daily");
    show(window);

    QListView* view = window.playlist_list();
    if (list == QLatin1String("entries")) {
        view = window.playlist_items_view();
    } else if (list == QLatin1String("members")) {
        // The members are on a tab of their own. It has to be in front before positions are taken
        // from its view.
        window.show_collection_items_tab();
        view = window.collection_items_view();
    }
    // Also discards the selection that loading or showing may have left, which the row with no
    // entry selected depends on.
    select_rows(*view, selected);
    // For -1 the point lies 5 pixels above the bottom edge of the viewport. This is empty space as
    // long as the few rows do not fill the view.
    const QPoint position =
        pointer < 0 ? QPoint(5, view->viewport()->height() - 5) : centre_of_row(*view, pointer);

    // Nothing is chosen: the menu only shows what it offers.
    MenuChooser chooser(QStringLiteral("(none)"));
    if (list == QLatin1String("playlists"))
        window.show_playlist_context_menu(position);
    else if (list == QLatin1String("entries"))
        window.show_playlist_items_context_menu(position);
    else
        window.show_collection_items_context_menu(position);
    QCOMPARE(chooser.offered, offered);
}

// The boxes are given without their last line. The test adds the message that its triggers raise,
// the same one for all commands.
void TestPlaylistCommands::store_failures_in_commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("box");

    QTest::newRow("renaming")
        << "rename"
        << "Error Renaming Playlist|An error occurred while renaming the playlist:";
    QTest::newRow("archiving")
        << "archive"
        << "Error Archiving Playlist|An error occurred while archiving the playlist:";
    QTest::newRow("deleting")
        << "delete"
        << "Error Deleting Playlist|An error occurred while deleting the playlist:";
    QTest::newRow("reordering playlists")
        << "reorder"
        << "Error Reordering Playlists|The new order could not be saved:";
    QTest::newRow("removing entries")
        << "entries"
        << "Error Removing Items|An error occurred while removing items from the playlist:";
    QTest::newRow("removing members")
        << "members"
        << "Error Removing Items|An error occurred while removing items from the collection:";
}

// Each command is run against a store that refuses the write it needs. The user has to see the
// reason, and neither the store nor the window may be left with half a change.
void TestPlaylistCommands::store_failures_in_commands()
{
    QFETCH(QString, command);
    QFETCH(QString, box);
    Library library;
    Store& store = library.db.store();
    LibraryWindow window(store);
    load(window, "Daily");
    window.collection_items_model()->set_collection(library.duo);
    // Only the rename command asks for text; the other commands never use this answer.
    std::unique_ptr<QStringList> asked(answer_text(window, QStringLiteral("Morning")));
    // Created once the fixture and the window are ready, so the setup's own writes go through.
    // Renaming, archiving and reordering playlists update a row and meet the first trigger, while
    // the removals meet the DELETE ones.
    for (const char* trigger :
         {"BEFORE UPDATE ON playlists", "BEFORE DELETE ON playlists",
          "BEFORE DELETE ON playlist_items", "BEFORE DELETE ON collection_items"}) {
        // The event text becomes part of the trigger's name, which keeps the four names distinct.
        // It contains spaces, so the name has to be quoted: "refuse BEFORE UPDATE ON playlists".
        execute_sql(store, std::string("CREATE TRIGGER \"refuse ") + trigger + "\" " + trigger +
                               " BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }

    MessageBoxAnswerer answerer(QMessageBox::Yes);
    const Playlist daily = playlist_named(store, "Daily");
    if (command == QLatin1String("rename"))
        window.rename_playlist(daily);
    else if (command == QLatin1String("archive"))
        window.archive_playlist(daily);
    else if (command == QLatin1String("delete"))
        window.delete_playlist(daily);
    else if (command == QLatin1String("reorder"))
        QVERIFY(!window.playlist_model()->dropMimeData(
            std::unique_ptr<QMimeData>(
                window.playlist_model()->mimeData({window.playlist_model()->index(0)}))
                .get(),
            Qt::MoveAction, 2, 0, {}));
    else if (command == QLatin1String("entries"))
        window.delete_playlist_items({0});
    else
        window.delete_collection_items({0});

    // The last box is compared because archiving, deleting and removing first ask for
    // confirmation, which is answered with Yes and recorded ahead of the error.
    QCOMPARE(answerer.boxes.last(), box + QStringLiteral("\ndisk is full"));
    // Nothing changed, and the window still shows what is stored.
    QCOMPARE(library.playlist_names(), (QStringList{"Weekly", "Daily"}));
    // The sidebar has to show the stored names and order again, which matters most for the failed
    // rename and the failed move.
    QCOMPARE(column_texts(*window.playlist_model()), (QStringList{"Weekly", "Daily"}));
    QCOMPARE(library.entries(library.daily).size(), 5);
    QCOMPARE(store.get_collection_items(library.duo).size(), size_t(3));
    QCOMPARE(window.current_playlist_id(), library.daily);
    // Daily is still loaded with its five rows, including after its own deletion was confirmed and
    // then refused by the store.
    QCOMPARE(window.pl_items_model()->rowCount(), 5);
}

KORVANE_WIDGET_TEST_MAIN(TestPlaylistCommands)
#include "tst_playlist_commands.moc"
