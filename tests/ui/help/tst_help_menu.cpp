// The Help menu of both main windows: its entries, which ones work without handlers, what each
// one does, and the About box.

#include "core/vendor_site.h"
#include "support/simulated_system.h"
#include "support/widget_test_main.h"
#include "ui/help/help_menu.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <memory>

using namespace korvane;

namespace {

// One line per action: the entry's text, "---" for a separator, "(disabled)" appended when
// the entry cannot be chosen.
QStringList describe(const QMenu* menu)
{
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            lines << "---";
        else
            lines << action->text() + (action->isEnabled() ? "" : " (disabled)");
    }
    return lines;
}

QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

const QString CHECK_FOR_UPDATES = QString::fromUtf8("Check for Updates\u2026");

} // namespace

class TestHelpMenu : public QObject {
    Q_OBJECT

private slots:
    void init() { system = std::make_unique<test::SimulatedSystem>(Platform::Other); }
    void cleanup() { system.reset(); }

    void entries_data();
    void entries();
    void triggering_data();
    void triggering();
    void about_box_names_the_version();

private:
    std::unique_ptr<test::SimulatedSystem> system; // records the links handed to the browser
};

void TestHelpMenu::entries_data()
{
    QTest::addColumn<bool>("with_handlers");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("with handlers")
        << true << QStringList{"Quick Start Guide", "---", "User Manual",  "Visit Website", "---",
                               CHECK_FOR_UPDATES,   "---", "About Korvane"};
    QTest::newRow("without handlers")
        << false
        << QStringList{
               "Quick Start Guide (disabled)",    "---", "User Manual",  "Visit Website", "---",
               CHECK_FOR_UPDATES + " (disabled)", "---", "About Korvane"};
}

void TestHelpMenu::entries()
{
    QFETCH(bool, with_handlers);
    QFETCH(QStringList, expected);

    QMainWindow window;
    QMenu* menu = with_handlers ? build_help_menu(
                                      &window, [] {}, [] {})
                                : build_help_menu(&window);

    QCOMPARE(window.menuBar()->actions().size(), 1);
    QCOMPARE(window.menuBar()->actions().first()->menu(), menu);
    QCOMPARE(menu->title(), QString("Help"));
    QCOMPARE(describe(menu), expected);
}

void TestHelpMenu::triggering_data()
{
    QTest::addColumn<QString>("entry_text");
    QTest::addColumn<int>("quick_starts");
    QTest::addColumn<int>("update_checks");
    QTest::addColumn<QStringList>("urls");

    const QUrl site(QString::fromUtf8(VENDOR_WEBSITE_URL));
    QTest::newRow("quick start") << "Quick Start Guide" << 1 << 0 << QStringList{};
    QTest::newRow("updates") << CHECK_FOR_UPDATES << 0 << 1 << QStringList{};
    QTest::newRow("manual") << "User Manual" << 0 << 0
                            << QStringList{site.scheme() + "://" + site.host() + "/manual"};
    QTest::newRow("website") << "Visit Website" << 0 << 0 << QStringList{site.toString()};
}

void TestHelpMenu::triggering()
{
    QFETCH(QString, entry_text);
    QFETCH(int, quick_starts);
    QFETCH(int, update_checks);
    QFETCH(QStringList, urls);

    int quick_start_calls = 0;
    int update_calls = 0;
    QMainWindow window;
    QMenu* menu = build_help_menu(
        &window, [&] { ++quick_start_calls; }, [&] { ++update_calls; });

    QAction* action = entry(menu, entry_text);
    QVERIFY(action);
    action->trigger();

    QCOMPARE(quick_start_calls, quick_starts);
    QCOMPARE(update_calls, update_checks);
    QCOMPARE(system->opened_links, urls);
}

void TestHelpMenu::about_box_names_the_version()
{
    QMainWindow window;
    QMenu* menu = build_help_menu(&window);

    QString title;
    QString text;
    QWidget* parent = nullptr;
    // The box is modal: read and close it from inside its own event loop.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            parent = box->parentWidget();
            box->accept();
        }
    });
    closer.start(10);
    entry(menu, "About Korvane")->trigger();

    const QString site = QString::fromUtf8(VENDOR_WEBSITE_URL);
    QCOMPARE(title, QString("About Korvane"));
    QCOMPARE(text, QString("<b>Korvane</b><br>Version 1.3.3<br><br>A focused practice tool for "
                           "musicians.<br><br><a href=\"%1\">%1</a>")
                       .arg(site));
    QCOMPARE(parent, &window);
}

KORVANE_WIDGET_TEST_MAIN(TestHelpMenu)
#include "tst_help_menu.moc"
