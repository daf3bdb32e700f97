// The questions asked when several files are added at once: whether they become a collection,
// and its name.

#include "ui/library/collection_dialogs.h"

#include "support/modal_answer.h"
#include "support/widget_test_main.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace korvane;
using namespace korvane::test;

// Exercises two modal dialogs, the yes/no question and the name form, without a user at the
// screen. Each static ask() call blocks until its dialog closes, so the answer is always arranged
// before the call: by a MessageBoxAnswerer for the question, by a queued timer for the form. The
// OK rule is checked on a dialog that is built but never shown. The _data methods supply the rows
// that the methods of the same name fetch, one run per row.
class TestCollectionDialogs : public QObject {
    Q_OBJECT

private slots:
    void add_as_collection_only_on_yes_data();
    void add_as_collection_only_on_yes();
    void name_enables_ok_data();
    void name_enables_ok();
    void lists_the_files_and_returns_the_trimmed_name();
};

void TestCollectionDialogs::add_as_collection_only_on_yes_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("result");
    QTest::newRow("yes") << QMessageBox::Yes << true;
    QTest::newRow("no") << QMessageBox::No << false;
    QTest::newRow("closed") << QMessageBox::Cancel << false; // no such button: the box is closed
}

void TestCollectionDialogs::add_as_collection_only_on_yes()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, result);
    MessageBoxAnswerer answerer(answer);
    QCOMPARE(AddAsCollectionDialog::ask(3, nullptr), result);
    QCOMPARE(answerer.boxes, QStringList{"Add as Collection?|Add these 3 files as a collection?"});
    QCOMPARE(answerer.default_buttons.front(), QMessageBox::Yes);
}

void TestCollectionDialogs::name_enables_ok_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces only") << "   " << false;
    QTest::newRow("a name") << "Etudes" << true;
}

void TestCollectionDialogs::name_enables_ok()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    CreateCollectionDialog dialog(2);
    QVERIFY(!dialog.ok_button()->isEnabled());
    QVERIFY(!dialog.file_list()); // no names given
    // In the "empty" row this changes nothing and emits no textChanged, so that row rests on OK
    // being disabled from the start.
    dialog.name_edit()->setText(typed);
    QCOMPARE(dialog.ok_button()->isEnabled(), enabled);
    // Return in the field cannot get past a disabled OK.
    dialog.accept();
    QCOMPARE(dialog.result() == QDialog::Accepted, enabled);
}

void TestCollectionDialogs::lists_the_files_and_returns_the_trimmed_name()
{
    const auto answer = [](const QString& name, bool ok) {
        // A zero timer fires only once an event loop runs, here the one inside ask(), when the
        // dialog is already the active modal widget. The name and flag are captured by value
        // because the outer lambda has returned by then.
        QTimer::singleShot(0, [name, ok] {
            auto* dialog = qobject_cast<CreateCollectionDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->file_list()->toPlainText(),
                     QStringLiteral("\u2022 a.pdf\n\u2022 b.mp3"));
            dialog->name_edit()->setText(name);
            ok ? dialog->ok_button()->click() : dialog->reject();
        });
    };
    const QStringList files{"a.pdf", "b.mp3"};
    answer(QStringLiteral("  Warm-ups "), true);
    QCOMPARE(CreateCollectionDialog::ask(2, files, nullptr), QStringLiteral("Warm-ups"));
    answer(QStringLiteral("Warm-ups"), false);
    // Cancelling gives an empty name even though one was typed.
    QCOMPARE(CreateCollectionDialog::ask(2, files, nullptr), QString());
}

KORVANE_WIDGET_TEST_MAIN(TestCollectionDialogs)
#include "tst_collection_dialogs.moc"
