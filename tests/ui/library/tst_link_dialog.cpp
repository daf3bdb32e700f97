// The tool bar's link dialog: which texts it accepts as a web link, the name it suggests, and
// what it returns.

#include "ui/library/link_dialog.h"

#include "support/widget_test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace korvane;

// Checks the link dialog in three layers: the bare name-suggesting function, the widgets of a
// dialog the test builds itself, and the static ask() that runs the dialog and returns a pair. Qt
// Test pairs each slot with its _data twin by name: the twin fills a table, and the slot then runs
// once per row and fetches the columns by name and type. Each test builds its own dialogs, so no
// state passes from one to the next.
class TestLinkDialog : public QObject {
    Q_OBJECT

private slots:
    void suggested_name_data();
    void suggested_name();
    void only_web_links_can_be_added_data();
    void only_web_links_can_be_added();
    void name_follows_the_link_until_typed();
    void ask_returns_trimmed_link_and_name();
};

void TestLinkDialog::suggested_name_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("file in path") << "https://example.com/lessons/blues-shuffle_in-A.pdf"
                                  << "Blues Shuffle In A";
    QTest::newRow("query ignored") << "https://www.videos.com/watch?v=abc"
                                   << "Watch";
    QTest::newRow("fragment ignored") << "https://example.com/etude#bar-12"
                                      << "Etude";
    QTest::newRow("parameters ignored") << "http://example.com/song;jsessionid=1"
                                        << "Song";
    QTest::newRow("trailing slashes") << "https://example.com/scales//"
                                      << "Scales";
    QTest::newRow("site root") << "https://www.guitar-lessons.com/"
                               << "Guitar-Lessons";
    QTest::newRow("site root, no slash") << "https://www.guitar-lessons.com"
                                         << "Guitar-Lessons";
    QTest::newRow("host with port") << "http://localhost:8080"
                                    << "Localhost:8080";
    QTest::newRow("no scheme, host only") << "www.example.com"
                                          << "Www.Example";
    QTest::newRow("no scheme, with path") << "www.example.com/jazz-standards"
                                          << "Jazz Standards";
    // Removing the extension from ".pdf" leaves nothing, so the suggestion falls back to the host.
    QTest::newRow("extension only") << "https://www.scores.org/.pdf"
                                    << "Scores";
    QTest::newRow("escaped space") << "https://example.com/moon%20river"
                                   << "Moon River";
    // Literal separators become spaces, but an underscore that arrives as %5F survives, so
    // separators have to be replaced before the escapes are decoded.
    QTest::newRow("escaped underscore kept") << "https://example.com/a%5Fb"
                                             << "A_B";
    // Any letter that follows a non-letter is capitalised, hence the S after the apostrophe and
    // the R after the 3.
    QTest::newRow("apostrophe and digits") << "https://example.com/it's-fine-3rd"
                                           << "It'S Fine 3Rd";
    QTest::newRow("utf-8 escape") << "https://example.com/caf%C3%A9" << QString::fromUtf8("Café");
    QTest::newRow("empty") << ""
                           << "";
    // The bracket of the IPv6 host is not closed, so the URL is invalid and gives no suggestion.
    QTest::newRow("unreadable host") << "http://[::1/x"
                                     << "";
}

void TestLinkDialog::suggested_name()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(_suggest_name_from_url(url), name);
}

void TestLinkDialog::only_web_links_can_be_added_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hint");
    // Empty and blank texts disable the button without a hint; the hint is kept for text that is
    // present but not accepted.
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("blanks") << "   " << false << false;
    QTest::newRow("https") << "https://example.com/a" << true << false;
    QTest::newRow("http, surrounding blanks") << "  http://example.com  " << true << false;
    QTest::newRow("www") << "www.example.com" << true << false;
    QTest::newRow("bare host") << "example.com" << false << true;
    QTest::newRow("other scheme") << "ftp://example.com/a" << false << true;
    QTest::newRow("file url") << "file:///home/me/a.pdf" << false << true;
    // The prefix check is case sensitive, and it looks at the start of the trimmed text only, as
    // the next row shows.
    QTest::newRow("capital scheme") << "HTTPS://example.com" << false << true;
    QTest::newRow("scheme inside") << "see https://example.com" << false << true;
}

void TestLinkDialog::only_web_links_can_be_added()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, hint);
    AddUrlWithInputDialog dialog;
    QVERIFY(!dialog.add_button()->isEnabled());
    dialog.url_edit()->setText(text);
    QCOMPARE(dialog.add_button()->isEnabled(), enabled);
    // The dialog is not shown yet, so isVisible() would be false in every row; isVisibleTo() tells
    // whether the label would appear together with the dialog.
    QCOMPARE(dialog.hint_label()->isVisibleTo(&dialog), hint);
    // Return presses the default button; a refused text must not get through that way either.
    dialog.show();
    QTest::keyClick(dialog.url_edit(), Qt::Key_Return);
    // A new QDialog's result is Rejected, so a refused Return leaves it at that value.
    QCOMPARE(dialog.result() == QDialog::Accepted, enabled);
}

void TestLinkDialog::name_follows_the_link_until_typed()
{
    AddUrlWithInputDialog dialog;
    // Typed character by character, the name ends as the whole link suggests.
    QTest::keyClicks(dialog.url_edit(), QStringLiteral("https://example.com/autumn-leaves"));
    QCOMPARE(dialog.name_edit()->text(), QStringLiteral("Autumn Leaves"));
    // Clearing the link leaves the name.
    dialog.url_edit()->clear();
    QCOMPARE(dialog.name_edit()->text(), QStringLiteral("Autumn Leaves"));
    QVERIFY(!dialog.add_button()->isEnabled());

    // A name the user typed is never replaced; emptying it lets suggestions in again.
    dialog.name_edit()->clear();
    QTest::keyClicks(dialog.name_edit(), QStringLiteral("My Tune"));
    dialog.url_edit()->setText(QStringLiteral("https://example.com/blue-bossa"));
    QCOMPARE(dialog.name_edit()->text(), QStringLiteral("My Tune"));
    // Select and Delete go through key events, so the field is emptied the way a user would do it.
    // The next link may then fill it again.
    dialog.name_edit()->selectAll();
    QTest::keyClick(dialog.name_edit(), Qt::Key_Delete);
    dialog.url_edit()->setText(QStringLiteral("https://example.com/solar"));
    QCOMPARE(dialog.name_edit()->text(), QStringLiteral("Solar"));
}

void TestLinkDialog::ask_returns_trimmed_link_and_name()
{
    // ask() blocks in its own event loop, so the answer is queued beforehand and runs once that
    // loop starts; by then the dialog is the active modal widget.
    const auto answer = [](const QString& url, const QString& name, bool press_add) {
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<AddUrlWithInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The link goes in first because changing it can fill in a suggested name, which the
            // next line then overwrites. In the other order a blank name would be replaced by a
            // suggestion.
            dialog->url_edit()->setText(url);
            dialog->name_edit()->setText(name);
            if (press_add)
                dialog->add_button()->click();
            else
                dialog->reject();
        });
        return AddUrlWithInputDialog::ask(nullptr);
    };
    using Pair = std::pair<QString, QString>;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(answer(QStringLiteral(" https://example.com/x "), QStringLiteral("  Tune "), true),
             (Pair{"https://example.com/x", "Tune"}));
    // An empty name returns the link as the name.
    QCOMPARE(answer(QStringLiteral("https://example.com/x"), QStringLiteral("  "), true),
             (Pair{"https://example.com/x", "https://example.com/x"}));
    // Cancelling gives a pair of empty strings even though both fields were filled in.
    QCOMPARE(answer(QStringLiteral("https://example.com/x"), QStringLiteral("Tune"), false),
             Pair());
}

// The class is declared in a source file, so moc's output for it has to be included here, after
// the declaration.
KORVANE_WIDGET_TEST_MAIN(TestLinkDialog)
#include "tst_link_dialog.moc"
