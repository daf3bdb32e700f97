// The stored window-layout, timer-position and identity formats: reading, writing, and keeping
// what this program does not know.

#include "core/errors.h"
#include "core/json_text.h"
#include "support/simulated_system.h"
#include "support/test_environment.h"
#include "core/database/window_records.h"

#include <limits>

using namespace korvane;
using Json = nlohmann::ordered_json;

// QTest data columns travel as QVariant, so this type must be declared to the meta-type system
// before addColumn and QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Json)

namespace {

// ordered_json keeps members in insertion order, so this list shows the order in which they are
// written.
QStringList member_names(const Json& object)
{
    QStringList names;
    for (const auto& [name, value] : object.items())
        names << QString::fromStdString(name);
    return names;
}

} // namespace

// Most tests go from JSON text to a typed record and back again. Members the program knows land in
// typed fields, others are carried along and written back, and input of the wrong shape or range
// ends in a ValueError.
class TestWindowRecords : public QObject {
    Q_OBJECT

private slots:
    void records_round_trip_data();
    void records_round_trip();
    void reading_fills_typed_fields();
    void missing_and_null_members_read_as_absent();
    void malformed_layouts_are_refused_data();
    void malformed_layouts_are_refused();
    void coordinates_are_read_up_to_the_int_limits_only();
    void texts_survive_a_stored_layout();
    void compact_timer_record();
    void timer_position_update_changes_only_the_current_form_data();
    void timer_position_update_changes_only_the_current_form();
    void identity_keeps_its_source_and_unknown_members();
};

void TestWindowRecords::records_round_trip_data()
{
    QTest::addColumn<Json>("stored");

    // "note" is a member the program does not know; it must come back with its nested content,
    // after the known ones.
    QTest::newRow("macOS") << Json::parse(R"({"app": "Guitar Pro", "app_display": "Guitar Pro 8",
        "app_id": "bundle:com.arobas-music.guitarpro8", "title": "Riff.gp", "x": 10, "y": 20,
        "width": 800, "height": 600, "index": 1, "space": 3, "note": {"a": [1, "b"]}})");
    // The unknown "hdr" sits inside the monitor, so nested objects have to keep foreign members
    // too.
    QTest::newRow("Windows") << Json::parse(R"({"app": "vlc.exe", "process_name": "vlc.exe",
        "process_path": "C:\\VLC\\vlc.exe", "title": "Song – VLC", "x": -8, "y": 0,
        "width": 1296, "height": 1000, "index": 0, "class_name": "Qt5QWindowIcon",
        "show_cmd": "maximized", "normal_rect": [-8, 0, 1288, 1000],
        "current_rect": [-8, -8, 1928, 1048], "monitor": {"device_name": "\\\\.\\DISPLAY1",
        "monitor_rect": [0, 0, 1920, 1080], "work_rect": [0, 0, 1920, 1040], "hdr": true},
        "dpi": 120, "z_order": 2})");
    // The empty monitor object must be written back as {} and not dropped, since it differs from a
    // missing monitor. Empty texts and zeros count as values as well, while z_order is absent and
    // must stay so.
    QTest::newRow("Windows, monitor unknown") << Json::parse(R"({"app": "", "process_name": "",
        "process_path": "", "title": "Untitled", "x": 0, "y": 0, "width": 0, "height": 0,
        "index": 0, "class_name": "", "show_cmd": "normal", "normal_rect": [0, 0, 0, 0],
        "current_rect": [0, 0, 0, 0], "monitor": {}, "dpi": 96})");
    QTest::newRow("timer") << Json::parse(R"({"app": "CompactTimer", "app_display":
        "CompactTimer", "app_id": "name:compacttimer", "title": "Practice Timer", "x": 5,
        "y": 6, "width": 300, "height": 120})");
}

void TestWindowRecords::records_round_trip()
{
    QFETCH(Json, stored);
    // The parser takes a list of records, so the single one is wrapped in an array.
    const std::vector<WindowRecord> records = parse_window_records(Json::array({stored}));
    QCOMPARE(records.size(), 1u);
    const Json written = records.front().to_json();
    // Same members, same values, and in the order in which the captures write them.
    QCOMPARE(written, stored);
    QCOMPARE(member_names(written), member_names(stored));
    // A second pass goes through the text form and compares whole records, which also covers
    // fields that the JSON comparison reaches only indirectly.
    QCOMPARE(parse_window_records(QString::fromStdString(Json::array({written}).dump())), records);
}

void TestWindowRecords::reading_fills_typed_fields()
{
    const WindowRecord record = WindowRecord::from_json(Json::parse(
        R"({"dpi": 144, "normal_rect": [1, 2, 3, 4], "x": 12.9, "app": "vlc.exe",
            "monitor": {"device_name": "D1"}, "custom": null})"));
    QCOMPARE(record.app, QString("vlc.exe"));
    // A fraction is cut off, not rounded: 12.9 becomes 12.
    QCOMPARE(record.x, 12);
    QCOMPARE(record.dpi, std::optional<int>(144));
    QCOMPARE(record.normal_rect, std::optional<EdgeRect>({1, 2, 3, 4}));
    QVERIFY(record.monitor);
    QCOMPARE(record.monitor->device_name, std::optional<QString>("D1"));
    QVERIFY(!record.index);
    // The unknown member is kept even though its value is null. A null in a known member is
    // treated differently, as the next test shows.
    QCOMPARE(record.extras, Json::parse(R"({"custom": null})"));
}

void TestWindowRecords::missing_and_null_members_read_as_absent()
{
    // For a known member, null means the same as missing: index reads as unset and is left out
    // when written.
    const WindowRecord record =
        WindowRecord::from_json(Json::parse(R"({"app": "Preview", "index": null})"));
    QCOMPARE(record.title, QString());
    QCOMPARE(record.width, 0);
    QVERIFY(!record.index);
    QVERIFY(!record.process_name);
    QVERIFY(!record.monitor);
    // The basic members are written even when the input lacked them, with an empty title and
    // zeros, while optional ones appear only if they hold a value.
    QCOMPARE(member_names(record.to_json()),
             QStringList({"app", "title", "x", "y", "width", "height"}));
}

void TestWindowRecords::malformed_layouts_are_refused_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("not JSON") << "[{\"app\": ";
    QTest::newRow("an object, not a list") << R"({"app": "VLC"})";
    QTest::newRow("record not an object") << R"(["VLC"])";
    // Digits inside a text are not converted to a number.
    QTest::newRow("text where a number belongs") << R"([{"x": "10"}])";
    QTest::newRow("short rectangle") << R"([{"normal_rect": [0, 0, 10]}])";
    QTest::newRow("number where a text belongs") << R"([{"app": 7}])";
    QTest::newRow("monitor not an object") << R"([{"monitor": []}])";
    // The first record is fine, but one bad record refuses the whole layout instead of returning a
    // part of it.
    QTest::newRow("float coordinate beyond int") << R"([{"app": "a"}, {"x": 1e10}])";
    // 4294967297 is 2^32 + 1; cut down to 32 bits it would silently become a width of 1.
    QTest::newRow("integer coordinate beyond int") << R"([{"width": 4294967297}])";
    QTest::newRow("coordinate below int") << R"([{"y": -2147483649}])";
    QTest::newRow("rectangle edge beyond int") << R"([{"normal_rect": [0, 0, 1e10, 0]}])";
    QTest::newRow("monitor edge beyond int")
        << R"([{"monitor": {"work_rect": [-3000000000.0, 0, 0, 0]}}])";
    // The largest finite double is about 1.8e308, so this number already fails as a double, before
    // any check against int.
    QTest::newRow("number beyond double") << R"([{"dpi": 1e400}])";
    // The brackets are balanced, so only the depth of 100000 levels is at fault. It sits in a
    // member the record does not know, which must not exempt it from the limit.
    QTest::newRow("nested too deep") << QStringLiteral(R"([{"app": "a", "extra": %1}])")
                                            .arg(QString(100000, u'[') + QString(100000, u']'));
}

void TestWindowRecords::malformed_layouts_are_refused()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ValueError, parse_window_records(text));
}

void TestWindowRecords::coordinates_are_read_up_to_the_int_limits_only()
{
    // Fractions are cut off before the limits apply: 2147483647.9 still fits as 2147483647, and
    // -2147483648.9 as -2147483648.
    const WindowRecord record = WindowRecord::from_json(Json::parse(
        R"({"x": 2147483647, "y": -2147483648, "width": 2147483647.9, "height": -2147483648.9,
            "normal_rect": [2147483647, -2147483648, 0, 1]})"));
    QCOMPARE(record.x, 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int, so putting a minus sign
    // before it would give a wider type.
    QCOMPARE(record.y, -2147483647 - 1);
    QCOMPARE(record.width, 2147483647);
    QCOMPARE(record.height, -2147483647 - 1);
    QCOMPARE(record.normal_rect, std::optional<EdgeRect>({2147483647, -2147483647 - 1, 0, 1}));

    // Timer positions follow the same limits as window coordinates.
    QVERIFY_THROWS_EXCEPTION(
        ValueError, CompactTimerPositions::from_json(Json::parse(R"({"compact_x": 1e10})")));
    QVERIFY_THROWS_EXCEPTION(ValueError,
                             WindowRecord::from_json(Json::parse(R"({"x": 2147483648})")));
    // JSON text has no way to write NaN, so the object is built directly. NaN compares false with
    // both limits, so a check for "too small or too large" alone would let it through.
    QVERIFY_THROWS_EXCEPTION(
        ValueError, WindowRecord::from_json(Json{{"x", std::numeric_limits<double>::quiet_NaN()}}));
}

// A leading U+FEFF survives writing and reading; a lone surrogate escape written by another
// program reads as U+FFFD and leaves the rest of the layout readable.
void TestWindowRecords::texts_survive_a_stored_layout()
{
    // U+FEFF doubles as the byte order mark, which a text conversion may drop at the start. The
    // title has two of them so that losing one would show, and the process name consists of
    // nothing else, so it would turn up empty.
    WindowRecord record;
    record.app = QStringLiteral("\uFEFFvlc.exe");
    record.title = QStringLiteral("\uFEFF\uFEFFSong \U0001F3B5");
    record.process_name = QStringLiteral("\uFEFF");
    QCOMPARE(parse_window_records(to_stored_json(window_records_to_json({record}))),
             std::vector<WindowRecord>({record}));

    const std::vector<WindowRecord> read = parse_window_records(QStringLiteral(
        R"([{"app": "Preview", "title": "a\ud800b", "x": 3}, {"app": "vlc.exe", "x": 4}])"));
    QCOMPARE(read.size(), 2u);
    QCOMPARE(read[0].title, QStringLiteral("a\uFFFDb"));
    QCOMPARE(read[0].x, 3);
    QCOMPARE(read[1].app, QString("vlc.exe"));
}

void TestWindowRecords::compact_timer_record()
{
    test::SimulatedSystem system(Platform::Windows);
    // QRect takes x, y, width and height, so 320 and 140 are a size, not the right and bottom
    // edges. Although Windows is simulated, the record must hold none of the members that Windows
    // captures add, such as process_name.
    const WindowRecord record = make_compact_timer_record(QRect(40, 50, 320, 140));
    QVERIFY(is_compact_timer_record(record));
    QCOMPARE(record.to_json(), Json::parse(R"({"app": "CompactTimer", "app_display":
        "CompactTimer", "app_id": "name:compacttimer", "title": "Practice Timer", "x": 40,
        "y": 50, "width": 320, "height": 140})"));

    // Everything but the case of the app name stays equal, so the test shows that this name is
    // compared exactly.
    WindowRecord other = record;
    other.app = "compacttimer";
    QVERIFY(!is_compact_timer_record(other));
}

void TestWindowRecords::timer_position_update_changes_only_the_current_form_data()
{
    QTest::addColumn<Json>("stored");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<Json>("expected");

    // Saving one form must not erase the other: the compact position stays while the two nulls are
    // filled in.
    QTest::newRow("expanded saved after compact")
        << Json::parse(
               R"({"compact_x": 100, "compact_y": 40, "expanded_x": null, "expanded_y": null})")
        << false << QPoint(300, 200)
        << Json::parse(
               R"({"compact_x": 100, "compact_y": 40, "expanded_x": 300, "expanded_y": 200})");
    // The stored members are in mixed order, and the expected text puts the known ones in fixed
    // order with the unknown "screen" last. The negative x is an ordinary position and must not be
    // taken for a missing one.
    QTest::newRow("compact moved, unknown member kept")
        << Json::parse(
               R"({"expanded_y": 9, "screen": "DP-1", "compact_x": 1, "compact_y": 2, "expanded_x": 8})")
        << true << QPoint(-50, 0)
        << Json::parse(
               R"({"compact_x": -50, "compact_y": 0, "expanded_x": 8, "expanded_y": 9, "screen": "DP-1"})");
    // With nothing stored before, the form that has no position yet is written as null instead of
    // being left out.
    QTest::newRow("first save") << Json::object() << true << QPoint(7, 8)
                                << Json::parse(R"({"compact_x": 7, "compact_y": 8,
                                    "expanded_x": null, "expanded_y": null})");
}

void TestWindowRecords::timer_position_update_changes_only_the_current_form()
{
    QFETCH(Json, stored);
    QFETCH(bool, compact);
    QFETCH(QPoint, position);
    QFETCH(Json, expected);

    const TimerForm form = compact ? TimerForm::Compact : TimerForm::Expanded;
    const TimerForm other = compact ? TimerForm::Expanded : TimerForm::Compact;
    CompactTimerPositions positions = CompactTimerPositions::from_json(stored);
    // Read before the change, so the comparison below can prove that the other form was not
    // touched; on a first save it is empty both times.
    const std::optional<QPoint> other_before = positions.position(other);
    positions.set_position(form, position);

    QCOMPARE(positions.position(form), std::optional<QPoint>(position));
    QCOMPARE(positions.position(other), other_before);
    const Json written = positions.to_json();
    QCOMPARE(written, expected);
    // Checked separately so that a failure shows the names in their written order.
    QCOMPARE(member_names(written), member_names(expected));
}

void TestWindowRecords::identity_keeps_its_source_and_unknown_members()
{
    const Json stored =
        Json::parse(R"({"process_name": "vlc.exe", "source": "alias_match", "hint": [1]})");
    const AppIdentity identity = AppIdentity::from_json(stored);
    QCOMPARE(identity.process_name, QString("vlc.exe"));
    // The source is kept as plain text, and the unknown "hint" must come back as well.
    QCOMPARE(identity.source, std::optional<QString>("alias_match"));
    QCOMPARE(identity.to_json(), stored);

    // An identity stored without a source stays without one; writing null instead would change the
    // stored form.
    const AppIdentity older = AppIdentity::from_json(Json::parse(R"({"process_name": "a.exe"})"));
    QVERIFY(!older.source);
    QCOMPARE(older.to_json(), Json::parse(R"({"process_name": "a.exe"})"));
    // An identity has to be a JSON object, so even an empty list is refused.
    QVERIFY_THROWS_EXCEPTION(ValueError, AppIdentity::from_json(Json::array()));
}

KORVANE_TEST_MAIN(TestWindowRecords)
#include "tst_window_records.moc"
