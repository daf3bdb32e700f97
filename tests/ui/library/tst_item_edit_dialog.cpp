// The item edit dialog: which rows it shows in each mode, the settings and tags it writes as they
// change (and only those), names on save, the preview collection on cancel, notes, and its size.

#include "ui/library/item_edit_dialog.h"

#include "core/database/store.h"
#include "ui/library/item_edit_model.h"

#include "support/library_fixture.h"
#include "support/modal_answer.h"
#include "support/widget_test_main.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

using namespace korvane;
using namespace korvane::test;

namespace {

// Scale (.pdf, tagged song, 3/4, notes), Etude (a link with a time signature the panel does not
// offer and no practice time), Set (a collection of Etude and Scale, in that order). A playlist
// holds Etude.
struct Library {
    TemporaryStore db;
    Asset scale;
    Asset etude;
    Collection set;
    // Id of the playlist entry, not of Etude itself. The entry is a record with its own settings,
    // so the tempo test reads it back through this id to see whether the change arrived there too.
    qint64 entry = 0;

    // Assets come first because the collection and the playlist are built from their ids. Set
    // lists Etude before Scale, the reverse of the order they were added in, so a row list in
    // creation order would fail the tests.
    Library()
    {
        Store& store = db.store();
        scale = add_file(store, QStringLiteral("Scale"));
        etude = add_link(store, QStringLiteral("Etude"));
        set = store.create_collection(QStringLiteral("Set"), {etude.id, scale.id});
        store.add_asset_tag(scale.id, QStringLiteral("song"));
        store.update_asset_time_signature(scale.id, QStringLiteral("3/4"));
        store.update_metronome_everywhere(scale.id, 90, QStringLiteral("eighth"));
        store.update_asset_notes(scale.id, QStringLiteral("Slowly"));
        // Plain SQL puts in the values the panel can't show as they are: 9/8 is not among the
        // offered signatures and 0 minutes is displayed as 10. The tempo is left alone, and the
        // expected strings further down count on it being 60.
        execute_sql(store,
                    "UPDATE assets SET time_signature = '9/8', practice_time = 0, "
                    "metronome_subdivision = 'triplet' WHERE id = ?",
                    etude.id);
        const qint64 playlist = store.create_playlist(QStringLiteral("Daily")).id;
        store.add_to_playlist(playlist, {etude.id});
        // The playlist has a single entry, so the front one is Etude's.
        entry = store.playlist_items(playlist).front().id;
    }

    LibraryRow row(const Asset& asset) const
    {
        return LibraryRow::named(asset.id, asset.name, "asset");
    }
    LibraryRow row(const Collection& collection) const
    {
        return LibraryRow::named(collection.id, collection.name, "collection");
    }
};

// Reads the names in model order, so comparing the result checks the order of the rows as well as
// which ones are there.
QStringList names_of(const ItemEditModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.row_at(row).name;
    return names;
}

// Header texts are an icon, a space and the title, so the match is on the end of the text and is
// case-sensitive: "Song" finds the column, the stored tag "song" does not. Gives -1 when no tag
// column matches; the name and notes columns are not searched.
int tag_column(const ItemEditModel& model, const QString& tag)
{
    for (int column = model.first_tag_column(); column < model.notes_column(); ++column) {
        if (model.headerData(column, Qt::Horizontal).toString().endsWith(tag))
            return column;
    }
    return -1;
}

// A cell that offers no check state converts to the enum's zero value, Qt::Unchecked, and so
// counts as not checked.
bool checked(const ItemEditModel& model, int row, int column)
{
    return model.index(row, column).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
}

// visualRect() is in viewport coordinates, so the click goes to the viewport and not to the table.
// The dialog has to be shown first, or the cells may not have their final places yet.
void click_cell(QTableView* table, int row, int column)
{
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

void click_header(ItemEditDialog& dialog, int column)
{
    TagHeaderView* header = dialog.tag_header();
    // Middle of the section in viewport coordinates, with any scrolling already taken off: a
    // section starting at 200 and 80 wide is clicked at 240.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Everything the dialog may write, to see that opening it writes nothing.
QStringList stored_state(Store& store)
{
    QStringList state;
    // Unset values become -1 or "-", which keeps them apart from a stored 0. Etude's 0 minutes
    // therefore differs from no practice time at all, and a dialog that replaced one with the
    // other would be noticed.
    const auto describe = [](const QString& name, const PracticeSettings& s) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(name)
            .arg(s.practice_time.value_or(-1))
            .arg(s.bpm.value_or(-1))
            .arg(s.subdivision.value_or("-"), s.time_signature.value_or("-"),
                 s.timer_mode.value_or("-"));
    };
    // Tags are listed for assets alone and follow the settings directly; collections contribute
    // their name and settings.
    for (const Asset& asset : store.list_assets())
        state << describe(asset.name, asset.settings) + store.get_asset_tags(asset.id).join(',');
    for (const Collection& collection : store.list_collections())
        state << describe(collection.name, collection.settings);
    return state;
}

} // namespace

// Qt Test runs a slot ending in _data first and then calls its partner once per row. Each run
// builds its own temporary store, so no test sees what another one wrote and their order doesn't
// matter.
class TestItemEditDialog : public QObject {
    Q_OBJECT

private slots:
    void rows_and_texts_per_mode_data();
    void rows_and_texts_per_mode();
    void selecting_a_row_writes_nothing();
    void a_changed_control_writes_only_its_value_data();
    void a_changed_control_writes_only_its_value();
    void tag_cells_and_headers();
    void save_writes_names_and_reports_a_clash();
    void cancel_deletes_only_the_preview_collection();
    void notes_cell_and_editor();
    void long_lists_scroll();
};

// Column names must match the QFETCH names in the test, and the values of a row must follow the
// order in which the columns were added.
void TestItemEditDialog::rows_and_texts_per_mode_data()
{
    QTest::addColumn<QString>("given"); // s = Set, c = Scale, e = Etude, in the given order
    QTest::addColumn<ItemEditDialog::Mode>("mode");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("save");

    using Mode = ItemEditDialog::Mode;
    // A collection given alone is opened up: one item goes in and three rows come out, with the
    // members in the collection's own order.
    QTest::newRow("edit: a collection alone opens with its members")
        << "s" << Mode::Edit << QStringList{"Set", "Etude", "Scale"} << "Edit Items"
        << "Edit Collection and Files"
        << "Save Changes";
    // With a second item the collection is not opened up, so Etude does not appear and the heading
    // counts the 2 given items. The collection moves ahead of Scale although it was given last.
    QTest::newRow("edit: a collection and a file, collection first")
        << "cs" << Mode::Edit << QStringList{"Set", "Scale"} << "Edit Items"
        << "Editing 2 item(s)"
        << "Save Changes";
    QTest::newRow("import keeps the given order")
        << "ec" << Mode::Import << QStringList{"Etude", "Scale"} << "Add Files to Library"
        << "Adding 2 file(s) to library"
        << "Add to Library";
    // Scale is both given and a member of Set, yet it has one row. Here the members are listed
    // even though more than the collection was given.
    QTest::newRow("new collection with a file given too")
        << "sc" << Mode::CreateCollection << QStringList{"Set", "Etude", "Scale"}
        << "Tag Collection: Set"
        << "Tag Collection and Files"
        << "Save Collection";
    // With no collection among the items the title has no name to add and stops at "Tag
    // Collection".
    QTest::newRow("new collection from files only")
        << "c" << Mode::CreateCollection << QStringList{"Scale"} << "Tag Collection"
        << "Tag Collection and Files"
        << "Save Collection";
}

void TestItemEditDialog::rows_and_texts_per_mode()
{
    QFETCH(QString, given);
    QFETCH(ItemEditDialog::Mode, mode);
    QFETCH(QStringList, rows);
    QFETCH(QString, title);
    QFETCH(QString, heading);
    QFETCH(QString, save);
    Library library;
    std::vector<LibraryRow> items;
    // Each letter adds one item, so the order of the letters is the order in which the dialog
    // receives them.
    for (QChar c : given) {
        items.push_back(c == u's'   ? library.row(library.set)
                        : c == u'c' ? library.row(library.scale)
                                    : library.row(library.etude));
    }
    ItemEditDialog dialog(items, library.db.store(), nullptr, mode);
    QCOMPARE(names_of(*dialog.model()), rows);
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.heading(), heading);
    QCOMPARE(dialog.save_button()->text(), save);
    // The default button is the one Enter presses in a dialog, so Enter saves instead of
    // cancelling.
    QVERIFY(dialog.save_button()->isDefault());
    // One column per tag, titled with its icon, between the name and the notes.
    const ItemEditModel& model = *dialog.model();
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model.headerData(model.first_tag_column(), Qt::Horizontal).toString(),
             QStringLiteral("\U0001F3B5 Song"));
    QCOMPARE(model.headerData(model.notes_column(), Qt::Horizontal).toString(),
             QStringLiteral("Notes"));
}

void TestItemEditDialog::selecting_a_row_writes_nothing()
{
    Library library;
    Store& store = library.db.store();
    // Taken before the dialog exists, so that a write made while it is being constructed would
    // show up as well.
    const QStringList before = stored_state(store);
    ItemEditDialog dialog({library.row(library.set)}, store);
    // Set, Etude, Scale: the panel shows each row's values, or its own where a row has none.
    QCOMPARE(dialog.spin_minutes()->value(), 10);
    // Row 2 is Scale, whose 90, eighth and 3/4 were stored by the fixture. Filling the panel
    // changes the spin boxes and combo boxes, which emit their change signals for values set by
    // code too; the dialog must not take those for edits.
    dialog.table()->selectRow(2);
    QCOMPARE(dialog.spin_bpm()->value(), 90);
    QCOMPARE(dialog.combo_subdivision()->currentText(), QStringLiteral("eighth"));
    QCOMPARE(dialog.combo_time_signature()->currentText(), QStringLiteral("3/4"));
    dialog.table()->selectRow(1);
    QCOMPARE(dialog.spin_minutes()->value(), 10); // stored 0
    QCOMPARE(dialog.combo_subdivision()->currentText(), QStringLiteral("triplet"));
    // Had filling the panel been mistaken for an edit, Etude's minutes would have gone from 0 to
    // 10 or its signature from 9/8 to 3/4, and the two lists would differ.
    QCOMPARE(stored_state(store), before);
}

// Untouched, Etude reads "0 60 triplet 9/8 countdown": minutes, tempo, division, signature, timer
// mode. Each row differs from that in exactly one place, so a control that also wrote a
// neighbour's value would fail.
void TestItemEditDialog::a_changed_control_writes_only_its_value_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("expected"); // Etude's stored values afterwards
    QTest::newRow("tempo, also into the playlist") << "bpm"
                                                   << "Etude 0 150 triplet 9/8 countdown";
    QTest::newRow("division") << "division"
                              << "Etude 0 60 sixteenth 9/8 countdown";
    QTest::newRow("minutes") << "minutes"
                             << "Etude 45 60 triplet 9/8 countdown";
    QTest::newRow("time signature") << "signature"
                                    << "Etude 0 60 triplet 7/8 countdown";
    QTest::newRow("timer mode") << "mode"
                                << "Etude 0 60 triplet 9/8 stopwatch";
}

void TestItemEditDialog::a_changed_control_writes_only_its_value()
{
    QFETCH(QString, control);
    QFETCH(QString, expected);
    Library library;
    Store& store = library.db.store();
    // Scale is row 0 and Etude row 1. Opening on Scale puts 3/4 into the panel, which is what
    // makes the stale signature possible once Etude is selected.
    ItemEditDialog dialog({library.row(library.scale), library.row(library.etude)}, store, nullptr,
                          ItemEditDialog::Mode::Import);
    // Scale's 3/4 stays in the panel for Etude, whose 9/8 is not offered: it must not be written.
    dialog.table()->selectRow(1);
    QCOMPARE(dialog.combo_time_signature()->currentText(), QStringLiteral("3/4"));
    // Setting a value from code emits the same change signal as a user's edit. The texts must be
    // among those offered, since a combo box that isn't editable ignores setCurrentText() with an
    // unknown one.
    if (control == QLatin1String("bpm"))
        dialog.spin_bpm()->setValue(150);
    else if (control == QLatin1String("division"))
        dialog.combo_subdivision()->setCurrentText(QStringLiteral("sixteenth"));
    else if (control == QLatin1String("minutes"))
        dialog.spin_minutes()->setValue(45);
    else if (control == QLatin1String("signature"))
        dialog.combo_time_signature()->setCurrentText(QStringLiteral("7/8"));
    else
        dialog.combo_mode()->setCurrentText(QStringLiteral("stopwatch"));

    // A spin box is written once its edit settles.
    const auto stored = [&] {
        const PracticeSettings s = store.get_asset(library.etude.id)->settings;
        return QStringLiteral("Etude %1 %2 %3 %4 %5")
            .arg(s.practice_time.value_or(-1))
            .arg(s.bpm.value_or(-1))
            .arg(*s.subdivision, *s.time_signature, s.timer_mode.value_or("countdown"));
    };
    // Runs the event loop and asks again until the strings agree or the time limit passes. A plain
    // QCOMPARE could look before the spin box value has been written.
    QTRY_COMPARE(stored(), expected);
    const PracticeSettings in_playlist = store.get_playlist_item(library.entry)->settings;
    if (control == QLatin1String("bpm"))
        QCOMPARE(in_playlist.bpm, std::optional<int>(150));
    // The other row is untouched.
    QCOMPARE(store.get_asset(library.scale.id)->settings.time_signature,
             std::optional<QString>("3/4"));
}

// The steps build on each other: Scale alone has the song tag, then both rows, then neither. The
// second half needs one row with the rhythm tag and one without.
void TestItemEditDialog::tag_cells_and_headers()
{
    Library library;
    Store& store = library.db.store();
    ItemEditDialog dialog({library.row(library.scale), library.row(library.etude)}, store);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const ItemEditModel& model = *dialog.model();
    const int song = tag_column(model, QStringLiteral("Song"));
    const int rhythm = tag_column(model, QStringLiteral("Rhythm"));
    // Column 0 is the name and -1 means not found, so a value above 0 rules out both.
    QVERIFY(song > 0 && rhythm > 0);
    // Every title shows whole, in the header's small font, within the section's margins.
    QFont title_font = dialog.tag_header()->font();
    title_font.setPixelSize(10);
    for (int column = model.first_tag_column(); column < model.notes_column(); ++column) {
        const QString title = model.headerData(column, Qt::Horizontal).toString();
        // A title 60 pixels wide needs a section of at least 72. On failure the title itself is
        // printed, which tells the columns apart.
        QVERIFY2(QFontMetrics(title_font).horizontalAdvance(title) <=
                     dialog.tag_header()->sectionSize(column) - 12,
                 qPrintable(title));
    }
    QVERIFY(checked(model, 0, song));
    QVERIFY(!dialog.tag_header()->is_checked(song)); // Etude lacks it

    // A click on a cell writes at once; the header box follows when every row has the tag.
    click_cell(dialog.table(), 1, song);
    // The store keeps the tag in lower case while the header shows it as "Song".
    QCOMPARE(store.get_asset_tags(library.etude.id), QStringList{"song"});
    QVERIFY(dialog.tag_header()->is_checked(song));

    // A header click takes the tag from every row when all have it...
    click_header(dialog, song);
    QVERIFY(store.get_asset_tags(library.scale.id).isEmpty());
    QVERIFY(store.get_asset_tags(library.etude.id).isEmpty());
    QVERIFY(!dialog.tag_header()->is_checked(song));

    // ...and gives it to the rows that lack it otherwise.
    store.add_asset_tag(library.scale.id, QStringLiteral("rhythm"));
    // The tag was added behind the first dialog's back, so a new one is opened to read it from the
    // store.
    ItemEditDialog again({library.row(library.scale), library.row(library.etude)}, store);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    click_header(again, rhythm);
    // Scale had the tag before the click and still has it once: a mixed column is filled up, not
    // toggled row by row.
    QCOMPARE(store.get_asset_tags(library.scale.id), QStringList{"rhythm"});
    QCOMPARE(store.get_asset_tags(library.etude.id), QStringList{"rhythm"});
    QVERIFY(again.tag_header()->is_checked(rhythm));
    QVERIFY(checked(*again.model(), 1, rhythm));
}

void TestItemEditDialog::save_writes_names_and_reports_a_clash()
{
    Library library;
    Store& store = library.db.store();
    store.create_collection(QStringLiteral("Taken"), {});
    const Collection other = store.create_collection(QStringLiteral("Other"), {});
    // Scale is given first, but collections are listed ahead of files, which decides the row
    // numbers used below.
    ItemEditDialog dialog(
        {library.row(library.scale), library.row(library.set), library.row(other)}, store);
    // Rows: Set, Other, Scale.
    dialog.model()->setData(dialog.model()->index(0, 0), QStringLiteral("Set Renamed"));
    dialog.model()->setData(dialog.model()->index(2, 0), QStringLiteral("Scale Renamed"));
    QCOMPARE(store.get_asset(library.scale.id)->name, QStringLiteral("Scale")); // not yet

    // A collection named "Taken" exists already, so saving row 1 has to fail, after row 0 and
    // before row 2.
    dialog.model()->setData(dialog.model()->index(1, 0), QStringLiteral("Taken"));
    {
        // Has to exist before the click, because a message box is modal and the click would not
        // return until it is answered. The inner scope ends it before the second save, which
        // should bring up no box.
        MessageBoxAnswerer answerer;
        dialog.save_button()->click();
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(answerer.boxes.first().startsWith(
            QStringLiteral("Error Saving Changes|An error occurred while saving:\n")));
    }
    // Rejected is also the result of a dialog that has not been closed, so this shows that the
    // failed save did not accept it.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Names are not saved all or nothing: Set was renamed before the clash and keeps its new name.
    QCOMPARE(store.get_collection(library.set.id)->name, QStringLiteral("Set Renamed"));

    // Going back to the collection's own name removes the clash. The same dialog can then be saved
    // again, and this time it gets as far as Scale.
    dialog.model()->setData(dialog.model()->index(1, 0), QStringLiteral("Other"));
    dialog.save_button()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(store.get_asset(library.scale.id)->name, QStringLiteral("Scale Renamed"));
}

void TestItemEditDialog::cancel_deletes_only_the_preview_collection()
{
    Library library;
    Store& store = library.db.store();
    // The last argument names the collection that exists just for this dialog and goes away if it
    // is cancelled. The rows are Set, Etude, Scale, so row 1 below is Etude.
    ItemEditDialog dialog({library.row(library.set)}, store, nullptr,
                          ItemEditDialog::Mode::CreateCollection, library.set.id);
    dialog.table()->selectRow(1);
    dialog.spin_bpm()->setValue(77);
    dialog.model()->setData(dialog.model()->index(1, tag_column(*dialog.model(), "Lesson")),
                            Qt::Checked, Qt::CheckStateRole);
    // No wait separates the tempo change from this click, and the store is read right after it.
    // The 77 must therefore be stored by the time the click returns, even if the spin box edit had
    // not settled yet.
    dialog.cancel_button()->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!store.get_collection(library.set.id));
    // The files stay, with what was written while the dialog was open.
    QCOMPARE(store.get_asset(library.etude.id)->settings.bpm, std::optional<int>(77));
    QCOMPARE(store.get_asset_tags(library.etude.id), QStringList{"lesson"});

    // Editing without a preview collection deletes nothing.
    ItemEditDialog edit({library.row(library.scale)}, store);
    edit.reject();
    QVERIFY(store.get_asset(library.scale.id));
}

void TestItemEditDialog::notes_cell_and_editor()
{
    Library library;
    Store& store = library.db.store();
    ItemEditDialog dialog({library.row(library.scale), library.row(library.etude)}, store);
    const ItemEditModel& model = *dialog.model();
    // Both indexes are kept for the whole test and give the model's current text each time they
    // are asked. That holds as long as editing notes changes cells and does not reset the model.
    const QModelIndex scale_notes = model.index(0, model.notes_column());
    const QModelIndex etude_notes = model.index(1, model.notes_column());
    QCOMPARE(scale_notes.data().toString(), QStringLiteral("Slowly"));
    // The placeholder is display text for an empty note, told apart from a real one by its grey
    // colour. It is never expected in the store.
    QCOMPARE(etude_notes.data().toString(), QStringLiteral("Click to add notes"));
    QCOMPARE(etude_notes.data(Qt::ForegroundRole).value<QColor>(), QColor("#666666"));

    // The editor writes on Save only.
    const QString long_notes = QString(50, u'a') + u'b';
    // Opens the notes editor on a row, fills in the text and leaves it by Save or by reject().
    const auto edit = [&](int row, const QString& text, bool save) {
        // edit_notes() doesn't return while the editor is open, so the answer is queued beforehand
        // and runs inside the editor's own event loop. It looks for the active modal widget, which
        // must be the editor and not the dialog underneath.
        QTimer::singleShot(0, [&, text, save] {
            auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(editor && editor != &dialog);
            QVERIFY(editor->windowTitle().startsWith(QStringLiteral("Edit Notes - ")));
            editor->findChild<QPlainTextEdit*>()->setPlainText(text);
            if (save)
                editor->findChild<QPushButton*>()->click();
            else
                editor->reject();
        });
        dialog.edit_notes(row);
    };
    edit(1, long_notes, false);
    // A missing note and an empty one are treated alike here; what matters is that the rejected
    // text is not stored.
    QCOMPARE(store.get_asset(library.etude.id)->notes.value_or(QString()), QString());
    edit(1, long_notes, true);
    QCOMPARE(store.get_asset(library.etude.id)->notes, std::optional<QString>(long_notes));
    // The cell shows the first 50 characters and three dots, so the final "b" is gone, while the
    // tool tip keeps the whole text.
    QCOMPARE(etude_notes.data().toString(), QString(50, u'a') + QStringLiteral("..."));
    QCOMPARE(etude_notes.data(Qt::ToolTipRole).toString(), long_notes);
    // Saving an empty text clears "Slowly", and the cell goes back to the placeholder.
    edit(0, QString(), true);
    QCOMPARE(scale_notes.data().toString(), QStringLiteral("Click to add notes"));
}

void TestItemEditDialog::long_lists_scroll()
{
    TemporaryStore db;
    std::vector<LibraryRow> items;
    for (int i = 0; i < 13; ++i) {
        const Asset asset = add_file(db.store(), QStringLiteral("File %1").arg(i));
        items.push_back(LibraryRow::named(asset.id, asset.name, "asset"));
    }
    ItemEditDialog dialog(items, db.store(), nullptr, ItemEditDialog::Mode::Import);
    // The size is not final when the constructor returns, so the event loop has to run until the
    // width has moved away from 1000.
    QVERIFY(QTest::qWaitFor([&] { return dialog.width() != 1000; }));
    // With 13 rows no minimum height is asked for: the table may be smaller than its contents and
    // scrolls.
    QCOMPARE(dialog.table()->minimumHeight(), 0);

    // Two rows are fewer than the three there must be room for, so the minimum height can't come
    // from the row count alone.
    items.resize(2);
    ItemEditDialog short_list(items, db.store(), nullptr, ItemEditDialog::Mode::Import);
    QVERIFY(QTest::qWaitFor([&] { return short_list.table()->minimumHeight() > 0; }));
    // Room for three rows at least.
    QCOMPARE(short_list.table()->minimumHeight(),
             short_list.tag_header()->height() + 3 * short_list.table()->rowHeight(0) + 4);
}

KORVANE_WIDGET_TEST_MAIN(TestItemEditDialog)
#include "tst_item_edit_dialog.moc"
