// The tag manager: its add dialog, the limit, edits saved on Save only, and failures.

#include "core/database/store.h"
#include "support/modal_answer.h"
#include "support/test_environment.h"
#include "support/widget_test_main.h"
#include "ui/settings/add_tag_dialog.h"
#include "ui/settings/tag_manager_dialog.h"
#include "ui/style/style.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace korvane;

namespace {

// Column 1 of each row holds a line edit as a cell widget, not an item. The cast gives null for
// another widget type or a row out of range, and callers use the result unchecked.
QLineEdit* name_edit(TagManagementDialog& dialog, int row)
{
    return qobject_cast<QLineEdit*>(dialog.table->cellWidget(row, 1));
}

// Reads the live editors from top to bottom, so the list includes names and moves that have not
// been saved yet.
QStringList table_names(TagManagementDialog& dialog)
{
    QStringList names;
    for (int row = 0; row < dialog.table->rowCount(); ++row)
        names << name_edit(dialog, row)->text();
    return names;
}

// Queries the store afresh on each call. Comparing this with table_names tells pending edits from
// written ones.
QStringList stored_names(Store& store)
{
    QStringList names;
    for (const TagDefinition& tag : store.list_tag_definitions())
        names << tag.name;
    return names;
}

// The button sits inside a holder widget in column 2, hence the search among its children. click()
// runs the handler before it returns, so where a question is expected a MessageBoxAnswerer has to
// exist beforehand.
void click_delete(TagManagementDialog& dialog, int row)
{
    QWidget* holder = dialog.table->cellWidget(row, 2);
    holder->findChild<QPushButton*>()->click();
}

// The tags a fresh store starts with, in display order. Row numbers in the tests are indexes into
// this list: row 4 is "rhythm" and row 5 is "technique".
const QStringList SEEDED = {"song", "exercise", "scales", "lesson", "rhythm", "technique"};

} // namespace

// Each test builds its own dialog, and its own temporary store where one is needed, so no test
// depends on what another one changed.
class TestTagManagerDialog : public QObject {
    Q_OBJECT

private slots:
    void addDialogOffersUnusedPresets();
    void addDialogTakesPresetOrOwnTag();
    void limitOfTenTags();
    void editsAreWrittenOnSaveOnly();
    void invalidRowsKeepDialogOpen_data();
    void invalidRowsKeepDialogOpen();
    void deletionAsksWithAssetCount();
    void storeErrorIsReportedAndRowsReloaded();
    void returnKeySaves();
    void deleteButtonsFitTheirCells();
};

void TestTagManagerDialog::addDialogOffersUnusedPresets()
{
    AddTagDialog dialog(QSet<QString>(SEEDED.begin(), SEEDED.end()));
    // Fifteen entries are the custom one at index 0 plus 14 presets that are not among the taken
    // names, which makes index 14 the last.
    QCOMPARE(dialog.preset_combo->count(), 15);
    QCOMPARE(dialog.preset_combo->itemText(0), QStringLiteral("— Custom —"));
    QCOMPARE(dialog.preset_combo->itemText(1), QStringLiteral("📖  Theory"));
    QCOMPARE(dialog.preset_combo->itemText(5), QStringLiteral("📋  Chord Sequences"));
    QCOMPARE(dialog.preset_combo->itemText(14), QStringLiteral("👁️  Sight-Reading"));
}

void TestTagManagerDialog::addDialogTakesPresetOrOwnTag()
{
    AddTagDialog dialog(QSet<QString>{QStringLiteral("song")});
    // Surrounding spaces and capitals check that the name is trimmed and lower-cased: "  Blues "
    // becomes "blues". With no preset chosen, the tag gets the default grey.
    dialog.name_edit->setText(QStringLiteral("  Blues "));
    QCOMPARE(dialog.get_tag().name, QStringLiteral("blues"));
    QCOMPARE(dialog.get_tag().color, QStringLiteral("#999999"));

    dialog.preset_combo->setCurrentIndex(
        dialog.preset_combo->findText(QStringLiteral("📖  Theory")));
    QCOMPARE(dialog.get_tag().name, QStringLiteral("theory"));
    QCOMPARE(dialog.get_tag().icon, QStringLiteral("📖"));
    // Back to "Custom": the preset's colour stays with the user's own name.
    dialog.preset_combo->setCurrentIndex(0);
    // Lower-cased, this equals the taken name "song", which sets up the duplicate reported by the
    // first accept() below.
    dialog.name_edit->setText(QStringLiteral("Song"));
    QCOMPARE(dialog.get_tag().color, QStringLiteral("#f59e0b"));

    // Has to be alive before accept(), since a modal message box would otherwise wait for a user.
    // It records each box as "title|text".
    test::MessageBoxAnswerer boxes;
    dialog.accept();
    dialog.name_edit->clear();
    dialog.accept();
    // The boxes appear in the order of the two accept() calls: the duplicate first, then the name
    // that was cleared.
    QCOMPARE(boxes.boxes, (QStringList{"Duplicate Name|A tag named 'song' already exists.",
                                       "Missing Name|Please enter a tag name."}));
    // Rejected is also the initial result of a QDialog, so this shows that neither accept() call
    // went through.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestTagManagerDialog::limitOfTenTags()
{
    test::TemporaryStore library;
    // Six seeded tags and these four make exactly the limit of 10.
    for (const char* name : {"a", "b", "c", "d"})
        library->add_tag_definition(QString::fromLatin1(name));
    TagManagementDialog dialog(library.store());
    QCOMPARE(dialog.limit_label->text(), QStringLiteral("Maximum of 10 tags reached."));
    QVERIFY(!dialog.add_button->isEnabled());
    // The test relies on a tag without assets being removed without a question, as no answerer
    // exists here. Row 9 is the last of the ten.
    click_delete(dialog, 9);
    // The limit counts the rows in the table, not the stored tags: 10 - 1 = 9 frees a place before
    // anything is saved.
    QCOMPARE(dialog.limit_label->text(), QStringLiteral("9 / 10 tags"));
    QVERIFY(dialog.add_button->isEnabled());
}

void TestTagManagerDialog::editsAreWrittenOnSaveOnly()
{
    test::TemporaryStore library;
    TagManagementDialog dialog(library.store());
    QCOMPARE(table_names(dialog), SEEDED);
    // Swap two names, then move the last tag to the top.
    name_edit(dialog, 0)->setText(QStringLiteral("Rhythm"));
    // Each of the two new names still belongs to another stored tag, so the save has to cope with
    // names that collide until both renames are done.
    name_edit(dialog, 4)->setText(QStringLiteral("song"));
    // Five clicks carry "technique" from row 5 to row 0 and push the others down by one. The row
    // is selected again before each click, so the test does not depend on the selection following
    // the move.
    for (int row = 5; row > 0; --row) {
        dialog.table->selectRow(row);
        dialog.up_button->click();
    }
    QCOMPARE(stored_names(library.store()), SEEDED);

    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(stored_names(library.store()),
             (QStringList{"technique", "rhythm", "exercise", "scales", "lesson", "song"}));
    // The list of names alone could not tell a renamed tag from one that merely changed places, so
    // a second attribute is checked too.
    QCOMPARE(library->get_tag_definition(QStringLiteral("rhythm"))->color,
             QStringLiteral("#3b82f6"));
}

void TestTagManagerDialog::invalidRowsKeepDialogOpen_data()
{
    QTest::addColumn<QString>("new_name");
    QTest::addColumn<QString>("box");
    // Differs from the existing "rhythm" in case only, so the check for duplicates must ignore
    // case.
    QTest::newRow("taken") << "Rhythm"
                           << "Duplicate Names|Tag names must be unique.";
    QTest::newRow("blank") << "  "
                           << "Empty Name|Tag names cannot be blank.";
}

void TestTagManagerDialog::invalidRowsKeepDialogOpen()
{
    QFETCH(QString, new_name);
    QFETCH(QString, box);
    test::TemporaryStore library;
    TagManagementDialog dialog(library.store());
    // A valid deletion is pending next to the invalid name. The final comparison with SEEDED shows
    // that a refused save writes neither of them.
    click_delete(dialog, 1);
    name_edit(dialog, 0)->setText(new_name);
    test::MessageBoxAnswerer boxes;
    dialog.accept();
    QCOMPARE(boxes.boxes, QStringList{box});
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(stored_names(library.store()), SEEDED);
}

void TestTagManagerDialog::deletionAsksWithAssetCount()
{
    test::TemporaryStore library;
    // Three assets carry the tag, which gives the number 3 in the question below.
    for (int i = 0; i < 3; ++i) {
        const qint64 id =
            library->add_asset(QString::number(i), QStringLiteral("https://e.org/%1").arg(i))->id;
        library->add_asset_tag(id, QStringLiteral("rhythm"));
    }
    {
        // The first dialog lives in its own scope, so it is gone before the second one opens on
        // the same store.
        TagManagementDialog dialog(library.store());
        test::MessageBoxAnswerer boxes(QMessageBox::Yes);
        click_delete(dialog, 4);
        QCOMPARE(boxes.boxes, QStringList{"Delete Tag|The tag 'rhythm' is assigned to 3 "
                                          "items.\n\nDelete it anyway?"});
        // The answer here is Yes, but the preselected button must be No, so that a hasty Return
        // keeps the tag.
        QCOMPARE(boxes.default_buttons.front(), QMessageBox::No);
        QVERIFY(!table_names(dialog).contains(QStringLiteral("rhythm")));
        dialog.reject();
    }
    // The row had left the table, yet reject() dropped the deletion and the three assets keep
    // their tag.
    QCOMPARE(library->get_assets_by_tag(QStringLiteral("rhythm")).size(), size_t(3));

    TagManagementDialog dialog(library.store());
    test::MessageBoxAnswerer boxes(QMessageBox::Yes);
    click_delete(dialog, 4);
    // The same deletion, now saved, removes the tag from the assets as well as its definition.
    dialog.accept();
    QVERIFY(library->get_assets_by_tag(QStringLiteral("rhythm")).empty());
    QVERIFY(!library->get_tag_definition(QStringLiteral("rhythm")));
}

void TestTagManagerDialog::storeErrorIsReportedAndRowsReloaded()
{
    test::TemporaryStore library;
    TagManagementDialog dialog(library.store());
    {
        // The session is committed and closed in its own scope before the dialog writes through
        // the same store.
        Session s = library->session();
        s.exec("DROP TABLE collection_tags"); // renames now fail half-way
        s.commit();
    }
    name_edit(dialog, 0)->setText(QStringLiteral("tune"));
    click_delete(dialog, 5);
    test::MessageBoxAnswerer boxes;
    dialog.accept();
    QCOMPARE(boxes.boxes.size(), 1);
    // Just the title and the fixed first line are compared, because the rest is the database's own
    // error text.
    QVERIFY2(boxes.boxes.front().startsWith(
                 QStringLiteral("Error Saving Tags|Could not save the tags:\n")),
             qPrintable(boxes.boxes.front()));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The deletion ran before the failed rename; the table shows what the library holds.
    QCOMPARE(table_names(dialog), stored_names(library.store()));
    // The first five seeded names: "technique" is gone, and row 0 reads "song" again instead of
    // the typed "tune".
    QCOMPARE(table_names(dialog), SEEDED.mid(0, 5));
}

void TestTagManagerDialog::returnKeySaves()
{
    test::TemporaryStore library;
    TagManagementDialog manager(library.store());
    // A QDialog without an explicit default button picks one when it is shown, so the key press
    // would prove little on a hidden dialog.
    manager.show();
    name_edit(manager, 2)->setText(QStringLiteral("arpeggios"));
    QTest::keyClick(name_edit(manager, 2), Qt::Key_Return);
    // Save, not the first button of the dialog (moving a tag up).
    QCOMPARE(manager.result(), int(QDialog::Accepted));
    QStringList expected = SEEDED;
    expected[2] = QStringLiteral("arpeggios");
    QCOMPARE(stored_names(library.store()), expected);
}

void TestTagManagerDialog::deleteButtonsFitTheirCells()
{
    // The program's style sheet gives buttons padding and a minimum height.
    struct StyleSheet {
        // The initialiser runs before the constructor body, so it keeps the old sheet. The
        // destructor restores it even when a failed check leaves the test early.
        QString previous = qApp->styleSheet();
        StyleSheet() { qApp->setStyleSheet(app_style_sheet()); }
        ~StyleSheet() { qApp->setStyleSheet(previous); }
    } style_sheet;
    test::TemporaryStore library;
    TagManagementDialog dialog(library.store());
    dialog.show();
    // Lets pending layout work finish, as the geometry read below is not final before that.
    QCoreApplication::processEvents();
    for (int row = 0; row < dialog.table->rowCount(); ++row) {
        auto* remove = dialog.table->cellWidget(row, 2)->findChild<QPushButton*>();
        // Both rectangles are in viewport coordinates: mapTo converts the button's origin, and
        // visualRect already uses them.
        const QRect shown(remove->mapTo(dialog.table->viewport(), QPoint(0, 0)), remove->size());
        const QRect cell = dialog.table->visualRect(dialog.table->model()->index(row, 2));
        QVERIFY2(cell.contains(shown), qPrintable(QStringLiteral("row %1").arg(row)));
    }
}

KORVANE_WIDGET_TEST_MAIN(TestTagManagerDialog)

#include "tst_tag_manager_dialog.moc"
