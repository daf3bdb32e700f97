// The light theme as rendered: hooks and dynamic properties give the colours the program relies
// on, and the header and tool bar helpers lay their pieces out as the windows expect.

#include "support/widget_test_main.h"
#include "ui/style/style.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// A dialog on the theme's window background that hosts the widget under test.
class Host {
public:
    // Passing the dialog as parent installs the layout on it and hands over ownership.
    Host() { new QVBoxLayout(&dialog); }

    // Adding to the layout makes the dialog the widget's parent, so tests create widgets with new
    // and never delete them.
    void add(QWidget* widget) { dialog.layout()->addWidget(widget); }

    // Returns false if the window is not exposed in time; callers check this before they read
    // pixels or palettes.
    bool show()
    {
        dialog.show();
        return QTest::qWaitForWindowExposed(&dialog);
    }

    // Takes a point in the widget's own coordinates. The whole dialog is grabbed, so the
    // background behind the widget is drawn too. Logical points match image pixels at a device
    // pixel ratio of 1.
    QColor pixel_in(QWidget* widget, QPoint point)
    {
        return dialog.grab().toImage().pixelColor(widget->mapTo(&dialog, point));
    }

    QDialog dialog;
};

// Looks for one exact match. The smoothed edges of text are blended colours, but the inside of a
// thick stroke has the pure one. An empty image gives false.
bool contains_colour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

} // namespace

class TestStyle : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests and styles the whole application, so widgets created later need
    // no setup of their own.
    void initTestCase() { apply_app_style(*qApp); }
    // Qt drops a whole style sheet that it cannot parse and only warns; the first polish in any
    // test parses it.
    void init() { QTest::failOnWarning(QRegularExpression("stylesheet|style sheet")); }

    void sheet_images_are_built_in();
    void button_fills_data();
    void button_fills();
    void countdown_turns_red_on_warning();
    void dialog_header_data();
    void dialog_header();
    void toolbar_spacer_pushes_later_items_to_the_end();
};

void TestStyle::sheet_images_are_built_in()
{
    const QString sheet = app_style_sheet();
    // Captures what stands between the brackets, so url(:/a.svg) would give ":/a.svg".
    auto urls = QRegularExpression(R"(url\(([^)]*)\))").globalMatch(sheet);
    // Without this check a sheet with no images would skip the loop and pass untested.
    QVERIFY(urls.hasNext());
    while (urls.hasNext()) {
        const QString path = urls.next().captured(1);
        // The prefix matters as much as existence: a path on disk might exist on one machine and
        // be absent on another.
        QVERIFY2(path.startsWith(":/") && QFile::exists(path), qPrintable(path));
    }
}

void TestStyle::button_fills_data()
{
    QTest::addColumn<bool>("tool_button");
    QTest::addColumn<bool>("in_main_toolbar");
    QTest::addColumn<QString>("hook");
    // An empty property name marks a row whose look depends on the object name alone; its initial
    // and changed values are then unused.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QColor>("fill");

    QTest::newRow("primary") << false << false << "PrimaryButton" << QByteArray() << QString()
                             << QString() << QColor("#2563eb");
    QTest::newRow("danger") << false << false << "DangerButton" << QByteArray() << QString()
                            << QString() << QColor("#dc2626");
    // This row and the next switch the same property in opposite directions, so a fill that sticks
    // after the first polish fails one of them.
    QTest::newRow("layout button gains a snapshot")
        << false << false << "WindowLayoutButton" << QByteArray("hasSnapshot") << "false"
        << "true" << QColor("#FEF3C7");
    QTest::newRow("layout button loses its snapshot")
        << false << false << "WindowLayoutButton" << QByteArray("hasSnapshot") << "true"
        << "false" << QColor("#f9fafb");
    QTest::newRow("metronome starts playing")
        << false << false << "MetronomePlayBtn" << QByteArray("playing") << "false"
        << "true" << QColor("#374151");
    QTest::newRow("metronome settings become dirty")
        << false << false << "MetronomeSaveBtn" << QByteArray("dirty") << "false"
        << "true" << QColor("#3b82f6");
    // Placed in a tool bar with its real object name, because style rules can depend on a widget's
    // ancestors.
    QTest::newRow("nav tool button inside the main tool bar")
        << true << true << "NavButton" << QByteArray() << QString() << QString()
        << QColor("#3b82f6");
}

void TestStyle::button_fills()
{
    QFETCH(bool, tool_button);
    QFETCH(bool, in_main_toolbar);
    QFETCH(QString, hook);
    QFETCH(QByteArray, property);
    QFETCH(QString, initial);
    QFETCH(QString, changed);
    QFETCH(QColor, fill);

    Host host;
    // The casts are needed because the two pointer types have no common type for the conditional
    // operator.
    QWidget* button = tool_button ? static_cast<QWidget*>(new QToolButton)
                                  : static_cast<QWidget*>(new QPushButton);
    button->setObjectName(hook);
    // Set before the first polish, so the initial state needs no refresh. The value is a string,
    // as style sheet selectors compare properties as text.
    if (!property.isEmpty())
        button->setProperty(property.constData(), initial);
    if (in_main_toolbar) {
        auto* toolbar = new QToolBar;
        toolbar->setObjectName("MainToolbar");
        toolbar->addWidget(button);
        host.add(toolbar);
    } else {
        host.add(button);
    }
    QVERIFY(host.show());

    // Changed while on screen, as the windows do.
    if (!property.isEmpty())
        set_style_property(button, property.constData(), changed);

    // Just inside the left edge: clear of the border, the rounded corners and any text.
    QCOMPARE(host.pixel_in(button, QPoint(3, button->height() / 2)), fill);
}

void TestStyle::countdown_turns_red_on_warning()
{
    Host host;
    auto* countdown = new QLabel("00:09");
    countdown->setObjectName("CountdownLabel");
    countdown->setProperty("state", "normal");
    host.add(countdown);
    QVERIFY(host.show());
    // Polishing writes the sheet's text colour into the label's palette, so it can be read without
    // searching pixels.
    QCOMPARE(countdown->palette().color(countdown->foregroundRole()), QColor("#111827"));
    // pixelSize() gives -1 for a font sized in points, so this also checks the unit.
    QCOMPARE(countdown->font().pixelSize(), 48);

    // Qt does not evaluate property selectors again after a plain setProperty, which is why the
    // change goes through this helper.
    set_style_property(countdown, "state", "warning");

    QCOMPARE(countdown->palette().color(countdown->foregroundRole()), QColor("#dc2626"));
    QCOMPARE(countdown->font().weight(), QFont::Bold);
    // The palette could be right while something else is painted, so the rendered digits are
    // searched for the red as well.
    QVERIFY(contains_colour(countdown->grab().toImage(), QColor("#dc2626")));
}

void TestStyle::dialog_header_data()
{
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("label_hooks");
    QTest::newRow("no subtitle") << QString() << QStringList{"HeaderTitle"};
    QTest::newRow("with subtitle")
        << "Pick the files to add." << QStringList{"HeaderTitle", "HeaderSubtitle"};
}

void TestStyle::dialog_header()
{
    QFETCH(QString, subtitle);
    QFETCH(QStringList, label_hooks);

    // The header has no parent here, so the test has to own it.
    std::unique_ptr<QWidget> header(build_dialog_header("Add Files", subtitle));
    const auto labels = header->findChildren<QLabel*>();
    // Comparing the whole list of names checks the order of the labels too, and that an empty
    // subtitle adds no second label.
    QStringList hooks;
    for (QLabel* label : labels)
        hooks << label->objectName();
    QCOMPARE(hooks, label_hooks);
    QCOMPARE(labels.first()->text(), QString("Add Files"));
    if (labels.size() > 1) {
        QCOMPARE(labels.last()->text(), subtitle);
        QVERIFY(labels.last()->wordWrap());
    }

    // The header is never shown, so the style has to be applied by hand before fonts are read.
    header->ensurePolished();
    for (QLabel* label : labels)
        label->ensurePolished();
    QCOMPARE(labels.first()->font().pixelSize(), 16);
}

void TestStyle::toolbar_spacer_pushes_later_items_to_the_end()
{
    QToolBar toolbar;
    toolbar.addAction("Left");
    add_toolbar_spacer(&toolbar);
    QAction* right = toolbar.addAction("Right");
    // Far wider than two short buttons need, which leaves the spacer room to take up.
    toolbar.resize(500, 40);
    toolbar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));

    const QWidget* right_button = toolbar.widgetForAction(right);
    // At a width of 500 the button must end beyond x = 460. Directly after "Left" it would end
    // much earlier. The actual width is used in case the window system changed the requested one.
    QVERIFY(right_button->geometry().right() > toolbar.width() - 40);
}

KORVANE_WIDGET_TEST_MAIN(TestStyle)
#include "tst_style.moc"
