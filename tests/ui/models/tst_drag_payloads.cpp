// The drag-and-drop payload formats shared by every producer and reader.

#include "ui/models/drag_payloads.h"

#include "support/widget_test_main.h"

#include <QMimeData>

using namespace korvane;
namespace payloads = korvane::drag_payloads;

// Checks the drag-and-drop payloads as text: number lists are encoded to comma-separated bytes and
// decoded back, a library drag writes two lists into one QMimeData, and an item row travels as
// plain text. Each table-driven test takes its rows from the matching _data slot, which Qt Test
// runs first. The declaration here lets vectors of qint64 be stored in those rows.
Q_DECLARE_METATYPE(std::vector<qint64>)

class TestDragPayloads : public QObject {
    Q_OBJECT

private slots:
    void round_trip_data();
    void round_trip();
    void tolerant_reading_data();
    void tolerant_reading();
    void library_drag_carries_both_lists();
    void item_row_as_text();
};

void TestDragPayloads::round_trip_data()
{
    QTest::addColumn<std::vector<qint64>>("numbers");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("none") << std::vector<qint64>{} << QByteArray("");
    QTest::newRow("one") << std::vector<qint64>{7} << QByteArray("7");
    // 4000000000 is above 2147483647, the largest 32-bit signed value, so this row fails if a
    // number passes through an int on the way.
    QTest::newRow("order kept") << std::vector<qint64>{12, 3, 4000000000}
                                << QByteArray("12,3,4000000000");
}

void TestDragPayloads::round_trip()
{
    QFETCH(std::vector<qint64>, numbers);
    QFETCH(QByteArray, bytes);
    QCOMPARE(payloads::encode_numbers(numbers), bytes);
    QCOMPARE(payloads::decode_numbers(bytes), numbers);
}

void TestDragPayloads::tolerant_reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::vector<qint64>>("numbers");

    QTest::newRow("empty pieces dropped") << QByteArray(",5,,6,") << std::vector<qint64>{5, 6};
    QTest::newRow("only commas") << QByteArray(",,") << std::vector<qint64>{};
    // One bad piece discards its good neighbours too: 1 and 2 are not returned, whereas the empty
    // pieces above are merely skipped.
    QTest::newRow("a piece that is no number spoils the payload")
        << QByteArray("1,x,2") << std::vector<qint64>{};
    QTest::newRow("fraction") << QByteArray("1.5") << std::vector<qint64>{};
}

void TestDragPayloads::tolerant_reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::vector<qint64>, numbers);
    QCOMPARE(payloads::decode_numbers(bytes), numbers);
}

void TestDragPayloads::library_drag_carries_both_lists()
{
    QMimeData data;
    payloads::write_library_ids(data, {}, {4, 2});
    QVERIFY(data.hasFormat("application/x-library-asset-ids"));
    QCOMPARE(data.data("application/x-library-collection-ids"), QByteArray("4,2"));

    // Present but empty is an empty list; absent is no value.
    const auto assets = payloads::read_numbers(data, payloads::ASSET_IDS_MIME);
    QVERIFY(assets);
    QVERIFY(assets->empty());
    QCOMPARE(*payloads::read_numbers(data, payloads::COLLECTION_IDS_MIME),
             (std::vector<qint64>{4, 2}));
    QVERIFY(!payloads::read_numbers(data, payloads::PLAYLIST_ROW_MIME));
}

void TestDragPayloads::item_row_as_text()
{
    QMimeData data;
    QVERIFY(!payloads::read_item_row(data));
    payloads::write_item_row(data, 3);
    QCOMPARE(data.text(), QStringLiteral("3"));
    QCOMPARE(payloads::read_item_row(data), std::optional<int>(3));
    // The text entry is still present here, so the refusal has to come from parsing the words,
    // unlike the first check, where the data held nothing at all.
    data.setText("some dragged words");
    QVERIFY(!payloads::read_item_row(data));
}

KORVANE_WIDGET_TEST_MAIN(TestDragPayloads)
#include "tst_drag_payloads.moc"
