// Windows restored from saved geometry are brought back onto a present screen.

#include "support/widget_test_main.h"
#include "ui/screen/screen_geometry.h"

#include <QWidget>

using namespace korvane;

Q_DECLARE_METATYPE(std::optional<QRect>)

class TestScreenGeometry : public QObject {
    Q_OBJECT

private slots:
    void cap_size_data();
    void cap_size();
    void relocation_data();
    void relocation();
    void widget_moved_back_onto_the_offscreen_screen();
};

void TestScreenGeometry::cap_size_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QSize>("expected");
    const QRect laptop(0, 25, 1440, 875);
    QTest::newRow("both cut, fractions rounded down")
        << laptop << QSize(2400, 1400) << 0.9 << QSize(1296, 787);
    QTest::newRow("fits, unchanged") << laptop << QSize(900, 600) << 0.9 << QSize(900, 600);
    QTest::newRow("only height cut") << laptop << QSize(700, 800) << 0.9 << QSize(700, 787);
    QTest::newRow("other fraction") << laptop << QSize(1440, 875) << 0.5 << QSize(720, 437);
}

void TestScreenGeometry::cap_size()
{
    QFETCH(QRect, available);
    QFETCH(QSize, requested);
    QFETCH(double, fraction);
    QFETCH(QSize, expected);
    QCOMPARE(cap_size_to_area(available, requested.width(), requested.height(), fraction),
             expected);
}

void TestScreenGeometry::relocation_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("current");
    QTest::addColumn<std::optional<QRect>>("expected");
    const QRect laptop(0, 25, 1440, 875);
    const QSize capped_default(1296, 787); // a 1400 by 900 default on the laptop
    const QRect centred(QPoint(72, 25 + 44), capped_default);

    QTest::newRow("too large: default size capped and centred")
        << laptop << QRect(0, 25, 2400, 1400) << std::optional(centred);
    QTest::newRow("top-left on a vanished monitor: capped default, not own size")
        << laptop << QRect(2000, 100, 800, 600) << std::optional(centred);
    QTest::newRow("top-left above the area")
        << laptop << QRect(100, 0, 800, 600) << std::optional(centred);
    QTest::newRow("fits, bottom-right hanging off: left alone")
        << laptop << QRect(1000, 500, 800, 600) << std::optional<QRect>();
    QTest::newRow("exactly the area: left alone") << laptop << laptop << std::optional<QRect>();
    QTest::newRow("secondary screen to the left, odd leftover rounded down")
        << QRect(-1281, 0, 1281, 800) << QRect(-5000, 10, 300, 300)
        << std::optional(QRect(-1281 + 64, 0 + 40, 1152, 720)); // (1281 - 1152) / 2 = 64.5
}

void TestScreenGeometry::relocation()
{
    QFETCH(QRect, available);
    QFETCH(QRect, current);
    QFETCH(std::optional<QRect>, expected);
    QCOMPARE(relocated_geometry(current, available, 1400, 900), expected);
}

void TestScreenGeometry::widget_moved_back_onto_the_offscreen_screen()
{
    const QRect available = get_available_screen_geometry(nullptr);
    QVERIFY(!available.isEmpty());

    QWidget window;
    window.setGeometry(available.right() + 500, available.bottom() + 500, 300, 200);
    ensure_geometry_on_screen(&window, 4000, 100);

    const QSize size(int(available.width() * 0.9), 100);
    const QPoint top_left(available.left() + (available.width() - size.width()) / 2,
                          available.top() + (available.height() - size.height()) / 2);
    QCOMPARE(window.geometry(), QRect(top_left, size));
}

KORVANE_WIDGET_TEST_MAIN(TestScreenGeometry)
#include "tst_screen_geometry.moc"
