// The library window: its filters and their status texts, the welcome panel, the file-type
// choices, adding files and links, opening items, the collection tab, failed reads and writes,
// accessible names and the saved window state.

#include "practice_side.h"
#include "ui/library/library_window.h"

#include "audio/fake_audio_output.h"
#include "core/database/store.h"
#include "core/preferences.h"
#include "practice/practice_session.h"
#include "ui/library/asset_table_view.h"
#include "ui/library/collection_dialogs.h"
#include "ui/library/item_edit_dialog.h"
#include "ui/library/item_edit_model.h"
#include "ui/library/tag_filter.h"
#include "ui/library/welcome_panel.h"
#include "ui/models/asset_table_model.h"
#include "ui/models/collection_items_model.h"
#include "ui/practice/practice_window.h"
#include "ui/settings/default_apps_dialog.h"
#include "window_management/window_manager_factory.h"

#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/modal_answer.h"
#include "support/simulated_system.h"
#include "support/simulated_ticks.h"
#include "support/simulated_time.h"
#include "support/widget_test_main.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

using namespace korvane;
using namespace korvane::test;

namespace {

// Files: Blues Scale (.pdf; exercise, scales), Autumn Leaves (.pdf; song), Backing Track
// (.mp3; song). Links: Jazz Lesson (lesson), Score Link (an address ending in .pdf).
// Collections: Standards (Autumn Leaves, Backing Track; song), Audio Set (Backing Track), Jazz
// Set (empty).
struct Library {
    TemporaryStore db;
    qint64 blues = 0;
    qint64 autumn = 0;
    qint64 backing = 0;
    qint64 standards = 0;

    Library()
    {
        Store& store = db.store();
        blues = add_file(store, QStringLiteral("Blues Scale")).id;
        autumn = add_file(store, QStringLiteral("Autumn Leaves")).id;
        backing = add_file(store, QStringLiteral("Backing Track"), QStringLiteral(".mp3"),
                           QStringLiteral("audio/mpeg"))
                      .id;
        const qint64 lesson = add_link(store, QStringLiteral("jazz-lesson")).id;
        execute_sql(store, "UPDATE assets SET name = 'Jazz Lesson' WHERE id = ?", lesson);
        store.add_asset(QStringLiteral("Score Link"),
                        QStringLiteral("https://example.org/score.pdf"));
        standards = store.create_collection(QStringLiteral("Standards"), {autumn, backing}).id;
        store.create_collection(QStringLiteral("Audio Set"), {backing});
        store.create_collection(QStringLiteral("Jazz Set"), {});
        store.add_asset_tag(blues, QStringLiteral("exercise"));
        store.add_asset_tag(blues, QStringLiteral("scales"));
        store.add_asset_tag(autumn, QStringLiteral("song"));
        store.add_asset_tag(backing, QStringLiteral("song"));
        store.add_asset_tag(lesson, QStringLiteral("lesson"));
        store.add_collection_tag(standards, QStringLiteral("song"));
    }
};

QStringList shown_names(const LibraryWindow& window)
{
    QStringList names;
    for (const LibraryRow& row : window.asset_model()->items())
        names << row.name;
    names.sort();
    return names;
}

QString status_text(LibraryWindow& window)
{
    return window.statusBar()->currentMessage();
}

bool shows_welcome(const LibraryWindow& window)
{
    return window.center_stack()->currentWidget() == window.welcome_panel()->parentWidget();
}

void choose_tag(LibraryWindow& window, const QString& tag)
{
    for (QAction* action : window.tag_filter()->menu()->actions()) {
        if (action->isCheckable() && action->text().endsWith(tag, Qt::CaseInsensitive)) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no tag entry %1").arg(tag)));
}

void choose_type(LibraryWindow& window, const QString& type)
{
    const int index = window.file_type_combo()->findData(type);
    QVERIFY(index >= 0);
    window.file_type_combo()->setCurrentIndex(index);
}

// A practice session on a silent metronome and a simulated desktop, the owner of the
// default-application choices, and the practice window that edits them.

void accept_imports(LibraryWindow& window)
{
    window.set_import_review([](QWidget*, const std::vector<LibraryRow>&) { return true; });
}

void select_rows(LibraryWindow& window, const QStringList& names)
{
    // One change, as a click makes it: no empty selection in between.
    QItemSelection selection;
    for (int row = 0; row < window.asset_model()->rowCount(); ++row) {
        if (names.contains(window.asset_model()->item_at(row)->name)) {
            const QModelIndex index = window.asset_model()->index(row, 0);
            selection.select(index, index);
        }
    }
    window.asset_table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
}

} // namespace

class TestLibraryWindow : public QObject {
    Q_OBJECT

private slots:
    void filters_data();
    void filters();
    void welcome_panel_while_no_asset_data();
    void welcome_panel_while_no_asset();
    void quick_start_shows_welcome_until_next_filter();
    void file_type_choices();
    void adding_files();
    void failed_import_takes_back_its_files();
    void dropped_files_as_a_collection_data();
    void dropped_files_as_a_collection();
    void new_file_types_data();
    void new_file_types();
    void adding_links();
    void opening_items();
    void collection_tab_follows_selection();
    void store_failures_in_commands_data();
    void store_failures_in_commands();
    void store_failure_in_background_step();
    void every_control_has_an_accessible_name();
    void size_and_splitter_come_back_after_hiding();
};

void TestLibraryWindow::filters_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("status");

    const QStringList all{"Audio Set",   "Autumn Leaves", "Backing Track", "Blues Scale",
                          "Jazz Lesson", "Jazz Set",      "Score Link",    "Standards"};
    QTest::newRow("none") << ""
                          << "" << QStringList() << all << "Showing all items";
    QTest::newRow("search trimmed, any case")
        << "  BLUES "
        << "" << QStringList() << QStringList{"Blues Scale"}
        << "Showing 1 item(s) (1 files, 0 collections) - search: 'blues'";
    QTest::newRow("search finds collections by name")
        << "jazz"
        << "" << QStringList() << QStringList{"Jazz Lesson", "Jazz Set"}
        << "Showing 2 item(s) (1 files, 1 collections) - search: 'jazz'";
    QTest::newRow("search ignores members")
        << "autumn"
        << "" << QStringList() << QStringList{"Autumn Leaves"}
        << "Showing 1 item(s) (1 files, 0 collections) - search: 'autumn'";
    QTest::newRow("extension: files, links, collections with such a member")
        << ""
        << ".pdf" << QStringList()
        << QStringList{"Autumn Leaves", "Blues Scale", "Score Link", "Standards"}
        << "Showing 4 item(s) (3 files, 1 collections) - type: .pdf";
    QTest::newRow("links") << ""
                           << "url" << QStringList() << QStringList{"Jazz Lesson", "Score Link"}
                           << "Showing 2 item(s) (2 files, 0 collections) - type: url";
    QTest::newRow("search then type")
        << "set"
        << ".mp3" << QStringList() << QStringList{"Audio Set"}
        << "Showing 1 item(s) (0 files, 1 collections) - search: 'set' | type: .mp3";
    QTest::newRow("one tag") << ""
                             << "" << QStringList{"song"}
                             << QStringList{"Autumn Leaves", "Backing Track", "Standards"}
                             << "Showing 3 item(s) (2 files, 1 collections) - tags: song";
    QTest::newRow("two tags, both carried")
        << ""
        << "" << QStringList{"exercise", "scales"} << QStringList{"Blues Scale"}
        << "Showing 1 item(s) (1 files, 0 collections) - tags: exercise, scales";
    QTest::newRow("two tags, none carries both")
        << ""
        << "" << QStringList{"song", "exercise"} << QStringList()
        << "Showing 0 item(s) (0 files, 0 collections) - tags: exercise, song";
    QTest::newRow("all three") << "a"
                               << ".pdf" << QStringList{"song"}
                               << QStringList{"Autumn Leaves", "Standards"}
                               << "Showing 2 item(s) (1 files, 1 collections) - search: 'a' | "
                                  "type: .pdf | tags: song";
}

void TestLibraryWindow::filters()
{
    QFETCH(QString, search);
    QFETCH(QString, type);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, names);
    QFETCH(QString, status);
    Library library;
    LibraryWindow window(library.db.store());
    window.search_box()->setText(search);
    if (!type.isEmpty())
        choose_type(window, type);
    for (const QString& tag : tags)
        choose_tag(window, tag);
    QCOMPARE(shown_names(window), names);
    QCOMPARE(status_text(window), status);
    QVERIFY(!shows_welcome(window));

    // Clearing every filter shows everything again.
    window.search_box()->clear();
    window.file_type_combo()->setCurrentIndex(0);
    for (QAction* action : window.tag_filter()->menu()->actions()) {
        if (action->text() == QLatin1String("Clear") && action->isEnabled())
            action->trigger();
    }
    QCOMPARE(shown_names(window).size(), 8);
    QCOMPARE(status_text(window), QStringLiteral("Showing all items"));
}

void TestLibraryWindow::welcome_panel_while_no_asset_data()
{
    QTest::addColumn<bool>("with_collection");
    QTest::newRow("empty library") << false;
    QTest::newRow("a collection, no asset") << true;
}

void TestLibraryWindow::welcome_panel_while_no_asset()
{
    QFETCH(bool, with_collection);
    TemporaryStore db;
    if (with_collection)
        db->create_collection(QStringLiteral("Empty Set"), {});
    LibraryWindow window(db.store());
    QVERIFY(shows_welcome(window));
    window.set_link_asker([](QWidget*) {
        return std::pair{QStringLiteral("https://example.org/tune"), QStringLiteral("Tune")};
    });
    window.set_item_editor([](QWidget*, const std::vector<LibraryRow>&) { return false; });
    window.on_add_url();
    QVERIFY(!shows_welcome(window));
}

void TestLibraryWindow::quick_start_shows_welcome_until_next_filter()
{
    Library library;
    LibraryWindow window(library.db.store());
    window.show_quick_start();
    QVERIFY(window.isVisible());
    QVERIFY(shows_welcome(window));
    window.search_box()->setText(QStringLiteral("b"));
    QVERIFY(!shows_welcome(window));
}

void TestLibraryWindow::file_type_choices()
{
    Library library;
    Store& store = library.db.store();
    LibraryWindow window(store);
    QStringList labels;
    for (int i = 0; i < window.file_type_combo()->count(); ++i)
        labels << window.file_type_combo()->itemText(i);
    // Extensions come from files only: the link ending in .pdf adds none.
    QCOMPARE(labels,
             (QStringList{"All File Types", "URLs", "MP3 files (*.mp3)", "PDF files (*.pdf)"}));

    // A rebuild keeps the chosen type while it is offered...
    accept_imports(window);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("Drone.wav"));
    window.set_file_chooser([&](QWidget*) { return QStringList{wav}; });
    choose_type(window, QStringLiteral(".mp3"));
    window.on_add_files();
    QCOMPARE(window.file_type_combo()->currentData().toString(), QStringLiteral(".mp3"));
    QCOMPARE(window.filters().file_type, QStringLiteral(".mp3"));
    QCOMPARE(shown_names(window), (QStringList{"Audio Set", "Backing Track", "Standards"}));

    // ...and falls back to every type, filtering without one, when it is not.
    store.delete_asset(library.backing);
    const QString ogg = dir.filePath(QStringLiteral("Click.ogg"));
    window.set_file_chooser([&](QWidget*) { return QStringList{ogg}; });
    window.on_add_files();
    QCOMPARE(window.file_type_combo()->currentIndex(), 0);
    QCOMPARE(window.filters().file_type, QString());
    QCOMPARE(window.file_type_combo()->findData(QStringLiteral(".mp3")), -1);
    QVERIFY(shown_names(window).contains(QStringLiteral("Click")));
}

void TestLibraryWindow::adding_files()
{
    Library library;
    Store& store = library.db.store();
    LibraryWindow window(store);
    const QString existing = QStringLiteral("/library/Blues Scale.pdf");
    QStringList chosen{QStringLiteral("/library/Moanin.pdf"),
                       QStringLiteral("/library/So What.mp3")};
    window.set_file_chooser([&](QWidget*) { return chosen; });
    QStringList reviewed;
    bool accept = true;
    window.set_import_review([&](QWidget*, const std::vector<LibraryRow>& rows) {
        for (const LibraryRow& row : rows)
            reviewed << row.name;
        return accept;
    });

    // The welcome panel's button adds files the same way.
    window.welcome_panel()->add_files_button()->click();
    QCOMPARE(reviewed, (QStringList{"Moanin", "So What"}));
    QCOMPARE(status_text(window), QStringLiteral("Added 2 file(s)"));
    QVERIFY(shown_names(window).contains(QStringLiteral("So What")));

    reviewed.clear();
    chosen = {existing, QStringLiteral("/library/Moanin.pdf")};
    window.on_add_files();
    QVERIFY(reviewed.isEmpty()); // nothing to review
    QCOMPARE(status_text(window), QStringLiteral("No new files added (files may already exist)"));

    // A cancelled review takes back exactly the files this import created.
    accept = false;
    chosen = {existing, QStringLiteral("/library/Footprints.pdf")};
    const int before = store.count_assets();
    window.on_add_files();
    QCOMPARE(reviewed, QStringList{"Footprints"});
    QCOMPARE(status_text(window), QStringLiteral("Import cancelled"));
    QCOMPARE(store.count_assets(), before);
    QVERIFY(store.get_asset(library.blues));
    QVERIFY(!store.get_asset_by_path(QStringLiteral("/library/Footprints.pdf")));

    // A cancelled chooser does nothing.
    chosen.clear();
    window.on_add_files();
    QCOMPARE(store.count_assets(), before);
}

void TestLibraryWindow::failed_import_takes_back_its_files()
{
    Library library;
    Store& store = library.db.store();
    LibraryWindow window(store);
    const int before = store.count_assets();
    window.set_file_chooser([](QWidget*) {
        return QStringList{QStringLiteral("/library/Blues Scale.pdf"),
                           QStringLiteral("/library/Nardis.pdf")};
    });
    window.set_import_review([](QWidget*, const std::vector<LibraryRow>&) -> bool {
        throw std::runtime_error("review broke");
    });

    MessageBoxAnswerer answerer;
    window.on_add_files();
    QCOMPARE(answerer.boxes,
             QStringList{"Error Adding Files|An error occurred while adding files:\nreview broke"});
    QCOMPARE(status_text(window), QStringLiteral("Error adding files"));
    // Only the new file goes; the one that was already there stays, and the table agrees.
    QCOMPARE(store.count_assets(), before);
    QVERIFY(!store.get_asset_by_path(QStringLiteral("/library/Nardis.pdf")));
    QVERIFY(store.get_asset(library.blues));
    QVERIFY(!shown_names(window).contains(QStringLiteral("Nardis")));
}

void TestLibraryWindow::dropped_files_as_a_collection_data()
{
    QTest::addColumn<bool>("as_collection");
    QTest::addColumn<QString>("name"); // empty: the name dialog is cancelled
    QTest::addColumn<bool>("keep");    // the edit dialog is saved
    QTest::addColumn<QStringList>("collections");
    QTest::addColumn<QString>("status");
    const QStringList before{"Audio Set", "Jazz Set", "Standards"};
    QTest::newRow("saved") << true << "Ballads" << true
                           << QStringList{"Audio Set", "Ballads", "Jazz Set", "Standards"}
                           << "Created collection 'Ballads' with 2 files";
    QTest::newRow("edit dialog cancelled")
        << true << "Ballads" << false << before << "Showing all items";
    QTest::newRow("name cancelled: plain import")
        << true << "" << true << before << "Added 1 file(s)";
    QTest::newRow("no collection: plain import")
        << false << "" << true << before << "Added 1 file(s)";
}

void TestLibraryWindow::dropped_files_as_a_collection()
{
    QFETCH(bool, as_collection);
    QFETCH(QString, name);
    QFETCH(bool, keep);
    QFETCH(QStringList, collections);
    QFETCH(QString, status);
    Library library;
    Store& store = library.db.store();
    LibraryWindow window(store);
    accept_imports(window);
    window.statusBar()->clearMessage();

    // Answers the name dialog, then the edit dialog that a new collection opens.
    QStringList edited;
    QTimer driver;
    driver.setInterval(5);
    connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* naming = qobject_cast<CreateCollectionDialog*>(modal)) {
            naming->name_edit()->setText(name);
            name.isEmpty() ? naming->reject() : naming->ok_button()->click();
        } else if (auto* edit = qobject_cast<ItemEditDialog*>(modal)) {
            for (int row = 0; row < edit->model()->rowCount(); ++row)
                edited << edit->model()->row_at(row).name;
            keep ? edit->save_button()->click() : edit->cancel_button()->click();
        }
    });
    driver.start();
    MessageBoxAnswerer answerer(as_collection ? QMessageBox::Yes : QMessageBox::No);
    // One file is new, one is already in the library.
    window.asset_table()->handle_dropped_paths(
        {QStringLiteral("/library/Nardis.pdf"), QStringLiteral("/library/Blues Scale.pdf")});

    QStringList names;
    for (const Collection& collection : store.list_collections())
        names << collection.name;
    names.sort();
    QCOMPARE(names, collections);
    QCOMPARE(status_text(window), status);
    // Every route keeps the new file in the library.
    QVERIFY(store.get_asset_by_path(QStringLiteral("/library/Nardis.pdf")));
    if (as_collection && !name.isEmpty()) {
        QCOMPARE(edited, (QStringList{"Ballads", "Nardis", "Blues Scale"}));
        QCOMPARE(shown_names(window).contains(QStringLiteral("Ballads")), keep);
    }
}

void TestLibraryWindow::new_file_types_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("save");
    QTest::newRow("assigned") << QMessageBox::Yes << true;
    QTest::newRow("dialog cancelled") << QMessageBox::Yes << false;
    QTest::newRow("declined") << QMessageBox::No << true;
}

void TestLibraryWindow::new_file_types()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, save);
    Library library;
    Store& store = library.db.store();
    // The PDF files open in "old.desktop"; a layout of Blues Scale remembers its windows.
    const QVariantMap old_locks{{".pdf", "old.desktop"}};
    prefs::write(*prefs::open_scope(prefs::LOCKED_APPS.scope), prefs::LOCKED_APPS, old_locks);
    PracticeSide practice(store);
    practice.window->set_app_chooser([](QWidget*, const QString& ext) -> std::optional<QString> {
        return ext == ".pdf" ? QStringLiteral("new.desktop") : QStringLiteral("editor.desktop");
    });
    const QString layout = QStringLiteral(R"([{"app": "old.desktop", "x": 1}])");
    store.save_window_snapshot(QStringLiteral("asset"), library.blues, layout);

    LibraryWindow window(store);
    window.set_practice_session(practice.session.get());
    accept_imports(window);
    // The same opener as the program's: the practice window's editor.
    QStringList offered;
    window.set_default_apps_opener([&](QWidget* parent, const QStringList& new_extensions) {
        offered = new_extensions;
        practice.window->show_default_apps_dialog(parent, new_extensions);
    });
    window.set_file_chooser([](QWidget*) {
        return QStringList{QStringLiteral("/library/Tune.zzq"), QStringLiteral("/library/B.zzq")};
    });

    // In the editor: unlock .pdf and choose again, choose for .zzq, then Save or Cancel.
    QStringList rows;
    QTimer driver;
    driver.setInterval(5);
    connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<DefaultAppsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driver.stop();
        const auto button = [&](const QString& ext, int column) -> QPushButton* {
            for (int row = 0; row < dialog->table->rowCount(); ++row) {
                if (dialog->table->item(row, 0)->text() == ext)
                    return dialog->table->cellWidget(row, column)->findChild<QPushButton*>();
            }
            return nullptr;
        };
        for (int row = 0; row < dialog->table->rowCount(); ++row)
            rows << dialog->table->item(row, 0)->text();
        button(".pdf", 4)->click();
        QCoreApplication::processEvents(); // the table is rebuilt after the click
        button(".pdf", 3)->click();
        QCoreApplication::processEvents();
        button(".zzq", 3)->click();
        save ? dialog->accept() : dialog->reject();
    });
    driver.start();

    // The simulated desktop knows no application; the library's .mp3 was scanned before, so it
    // is not new.
    MessageBoxAnswerer answerer(answer);
    window.on_add_files();
    QCOMPARE(answerer.boxes, QStringList{"Unknown File Type(s)|The following imported file "
                                         "type(s) have no default app configured:\n\n    "
                                         ".zzq\n\nWould you like to assign an app now?"});
    QCOMPARE(answerer.default_buttons.front(), QMessageBox::Yes);
    const bool opened = answer == QMessageBox::Yes;
    QCOMPARE(offered, opened ? QStringList{".zzq"} : QStringList());
    // The editor offers the new type as a row beside the library's others.
    QCOMPARE(rows, opened ? QStringList({".mp3", ".pdf", ".zzq"}) : QStringList());

    const bool applied = opened && save;
    const QVariantMap locked = practice.session->locked_apps();
    const QVariantMap new_locks{{".pdf", "new.desktop"}, {".zzq", "editor.desktop"}};
    QCOMPARE(locked, applied ? new_locks : old_locks);
    QCOMPARE(prefs::read(prefs::LOCKED_APPS).toMap(), locked);
    QCOMPARE(practice.window->statusBar()->currentMessage(),
             applied ? QStringLiteral(
                           "Transferred 1 saved window position(s) from old.desktop to new.desktop")
                     : QString());
    const QString stored =
        store.get_window_snapshot(QStringLiteral("asset"), library.blues)->snapshot_data;
    QCOMPARE(stored.contains(QStringLiteral("new.desktop")), applied);
    QCOMPARE(stored.contains(QStringLiteral("old.desktop")), !applied);
}

void TestLibraryWindow::adding_links()
{
    Library library;
    Store& store = library.db.store();
    LibraryWindow window(store);
    std::pair<QString, QString> answer{QStringLiteral("https://example.org/round-midnight"),
                                       QStringLiteral("Round Midnight")};
    window.set_link_asker([&](QWidget*) { return answer; });
    QStringList edited;
    QString status_while_editing;
    window.set_item_editor([&](QWidget*, const std::vector<LibraryRow>& rows) {
        for (const LibraryRow& row : rows)
            edited << row.name;
        status_while_editing = status_text(window);
        return true;
    });

    window.on_add_url();
    QCOMPARE(edited, QStringList{"Round Midnight"}); // the new link opens for editing
    QCOMPARE(status_while_editing, QStringLiteral("Added URL: Round Midnight"));
    QVERIFY(shown_names(window).contains(QStringLiteral("Round Midnight")));
    const std::optional<Asset> added = store.get_asset_by_path(answer.first);
    QVERIFY(added);
    QCOMPARE(added->kind, QStringLiteral("url"));
    QCOMPARE(added->notes, QStringLiteral("Web link: https://example.org/round-midnight"));

    // An address already in the library adds nothing and opens no editor.
    edited.clear();
    window.on_add_url();
    QVERIFY(edited.isEmpty());
    // The selection opens for editing.
    select_rows(window, {"Standards", "Blues Scale"});
    window.edit_selected_items();
    QCOMPARE(edited.size(), 2);
    QVERIFY(edited.contains(QStringLiteral("Standards")));

    // Cancelled, or not a web link: nothing is added.
    const int before = store.count_assets();
    for (const auto& refused :
         {std::pair<QString, QString>{},
          std::pair{QStringLiteral("ftp://example.org/a"), QStringLiteral("A")}}) {
        answer = refused;
        window.on_add_url();
        QCOMPARE(store.count_assets(), before);
    }
}

void TestLibraryWindow::opening_items()
{
    Library library;
    Store& store = library.db.store();
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("Real Book.pdf"));
    QFile file(real);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    store.add_assets({real});
    LibraryWindow window(store);
    QStringList opened;
    bool succeed = true;
    window.set_item_opener([&](const QString& path, const std::optional<QString>&) {
        opened << path;
        return succeed ? OpenResult{}
                       : OpenResult{false, QStringLiteral("no viewer"), std::nullopt};
    });

    // A collection is explained, the missing file reported, the others opened.
    select_rows(window, {"Standards", "Real Book", "Jazz Lesson", "Blues Scale"});
    {
        MessageBoxAnswerer answerer;
        window.on_open_selected();
        QCOMPARE(answerer.boxes,
                 (QStringList{"Collection Item|'Standards' is a collection. Add it to a playlist "
                              "to practice with it.",
                              "Error Opening Files|Some files could not be opened:\n\nFile not "
                              "found: Blues Scale"}));
    }
    opened.sort();
    QCOMPARE(opened, (QStringList{real, "https://example.org/jazz-lesson"}));

    succeed = false;
    select_rows(window, {"Real Book"});
    MessageBoxAnswerer answerer;
    window.asset_table()->doubleClicked(window.asset_table()->currentIndex());
    QCOMPARE(answerer.boxes, QStringList{"Error Opening Files|Some files could not be opened:\n\n"
                                         "Error opening Real Book: no viewer"});
}

void TestLibraryWindow::collection_tab_follows_selection()
{
    Library library;
    LibraryWindow window(library.db.store());
    QTabWidget* tabs = window.items_tab_widget();
    QVERIFY(!tabs->isTabEnabled(1));

    select_rows(window, {"Standards"});
    QVERIFY(tabs->isTabEnabled(1));
    QCOMPARE(window.lbl_col()->text(), QStringLiteral("Collection: Standards"));
    QCOMPARE(window.collection_items_model()->collection_id(), library.standards);
    QCOMPARE(window.collection_items_model()->rowCount(), 2);

    // A single file keeps the collection shown; no selection empties the tab.
    select_rows(window, {"Blues Scale"});
    QVERIFY(tabs->isTabEnabled(1));
    QCOMPARE(window.collection_items_model()->collection_id(), library.standards);
    window.asset_table()->clearSelection();
    QVERIFY(!tabs->isTabEnabled(1));
    QCOMPARE(window.lbl_col()->text(), QString::fromUtf8("Collection: \u2014"));
    QCOMPARE(window.collection_items_model()->collection_id(), std::nullopt);
}

void TestLibraryWindow::store_failures_in_commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("box");
    const QString filtering =
        QStringLiteral("Error Filtering Library|The library could not be read:");
    QTest::newRow("typing a search") << "search" << filtering;
    QTest::newRow("choosing a type") << "type" << filtering;
    QTest::newRow("choosing a tag") << "tag" << filtering;
    QTest::newRow("adding files") << "files"
                                  << "Error Adding Files|An error occurred while adding files:";
    QTest::newRow("adding a link") << "link"
                                   << "Error Adding URL|An error occurred while adding URL:";
}

void TestLibraryWindow::store_failures_in_commands()
{
    QFETCH(QString, command);
    QFETCH(QString, box);
    Library library;
    Store& store = library.db.store();
    LibraryWindow window(store);
    window.set_file_chooser([](QWidget*) { return QStringList{"/library/New.pdf"}; });
    window.set_link_asker([](QWidget*) {
        return std::pair{QStringLiteral("https://example.org/n"), QStringLiteral("N")};
    });
    execute_sql(store, "ALTER TABLE assets RENAME TO assets_away");

    MessageBoxAnswerer answerer;
    if (command == QLatin1String("search"))
        window.search_box()->setText(QStringLiteral("x"));
    else if (command == QLatin1String("type"))
        choose_type(window, QStringLiteral(".pdf"));
    else if (command == QLatin1String("tag"))
        choose_tag(window, QStringLiteral("song"));
    else if (command == QLatin1String("files"))
        window.on_add_files();
    else
        window.on_add_url();
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY2(answerer.boxes.first().startsWith(box + u'\n'), qPrintable(answerer.boxes.first()));
    QVERIFY(answerer.boxes.first().contains(QStringLiteral("assets")));

    // The window stays usable: once the library can be read again, filtering works.
    execute_sql(store, "ALTER TABLE assets_away RENAME TO assets");
    window.search_box()->setText(QStringLiteral("a"));
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY(shown_names(window).contains(QStringLiteral("Autumn Leaves")));
}

void TestLibraryWindow::store_failure_in_background_step()
{
    Library library;
    Store& store = library.db.store();
    store.create_playlist(QStringLiteral("Warm-up"));
    LibraryWindow window(store);
    execute_sql(store, "ALTER TABLE playlists RENAME TO playlists_away");
    LogCapture log;
    MessageBoxAnswerer answerer;
    window.refresh_playlists(); // the practice window reordered its playlists
    QVERIFY(answerer.boxes.isEmpty());
    const QStringList lines = log.messages(QStringLiteral("print"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[KVA] Could not read the playlists: ")),
             qPrintable(lines.first()));
}

void TestLibraryWindow::every_control_has_an_accessible_name()
{
    Library library;
    LibraryWindow window(library.db.store());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList unnamed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&window))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className());
    }
    QCOMPARE(unnamed, QStringList());
}

void TestLibraryWindow::size_and_splitter_come_back_after_hiding()
{
    Library library;
    QByteArray splitter_state;
    QSize size;
    {
        LibraryWindow window(library.db.store());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(700, 500);
        size = window.size(); // no smaller than the window's minimum
        auto* splitter = window.findChild<QSplitter*>();
        splitter->setSizes({150, 300, 250});
        splitter_state = splitter->saveState();
        window.hide(); // as returning to practice does
    }
    LibraryWindow again(library.db.store());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(size != QSize(LibraryWindow::DEFAULT_WIDTH, LibraryWindow::DEFAULT_HEIGHT));
    QCOMPARE(again.size(), size);
    QCOMPARE(again.findChild<QSplitter*>()->saveState(), splitter_state);
}

KORVANE_WIDGET_TEST_MAIN(TestLibraryWindow)
#include "tst_library_window.moc"
