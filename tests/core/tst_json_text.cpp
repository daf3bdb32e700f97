// The stored JSON text form: member order, separators, escapes and number forms.

#include "core/errors.h"
#include "core/json_text.h"
#include "support/test_environment.h"

using namespace korvane;
using nlohmann::ordered_json;

namespace {

// Gives balanced text with the innermost array empty: depth 3 is "[[[]]]".
QString nested_arrays(int depth)
{
    return QString(depth, u'[') + QString(depth, u']');
}

// Builds the value that nested_arrays writes as text. The starting array counts as level 1, so the
// loop wraps it depth - 1 times; depth 3 wraps twice.
ordered_json nested_value(int depth)
{
    ordered_json value = ordered_json::array();
    for (int i = 1; i < depth; ++i) {
        ordered_json outer = ordered_json::array();
        // Moving keeps the cost of a level constant. A copy would duplicate everything nested so
        // far at each step and recurse through all its levels, which matters at the depth of
        // 100000 used below.
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

} // namespace

class TestJsonText : public QObject {
    Q_OBJECT

private slots:
    void writes_stored_form_data();
    void writes_stored_form();
    void rewrite_keeps_unknown_members_in_order();
    void texts_round_trip_exactly_data();
    void texts_round_trip_exactly();
    void lone_surrogate_escapes_read_as_replacement_data();
    void lone_surrogate_escapes_read_as_replacement();
    void lone_surrogates_are_written_as_replacement_data();
    void lone_surrogates_are_written_as_replacement();
    void parse_refuses_bad_text_data();
    void parse_refuses_bad_text();
    void parse_accepts_nesting_up_to_the_limit();
    void writer_refuses_values_nested_too_deep();
};

// Expected texts are compared character by character, so they fix the spacing as well: one space
// after each comma and colon, and none inside the brackets.
void TestJsonText::writes_stored_form_data()
{
    QTest::addColumn<QString>("input"); // JSON parsed with member order kept
    QTest::addColumn<QString>("expected");

    // The last number is the largest unsigned 64-bit integer. Reading it as a double would lose
    // its final digits.
    QTest::newRow("scalars") << R"([null, true, false, 0, -7, 18446744073709551615])"
                             << R"([null, true, false, 0, -7, 18446744073709551615])";
    QTest::newRow("empty containers") << R"({"a": [], "b": {}})"
                                      << R"({"a": [], "b": {}})";
    QTest::newRow("nested, order kept")
        << R"({"z":1,"a":[{"y":2,"b":null}],"m":{"k":"v"}})"
        << R"({"z": 1, "a": [{"y": 2, "b": null}], "m": {"k": "v"}})";
    // Control characters that have a short escape are written with it, and the slash stays
    // unescaped.
    QTest::newRow("quote, backslash, short escapes") << R"(["a\"b\\c\n\r\t\b\f/"])"
                                                     << R"(["a\"b\\c\n\r\t\b\f/"])";
    // DEL stands in the input as a raw character, which JSON allows, but it is written as an
    // escape all the same.
    QTest::newRow("other control characters and DEL") << "[\"\\u0001\\u001f\x7f\"]"
                                                      << R"(["\u0001\u001f\u007f"])";
    QTest::newRow("non-ASCII in the basic plane")
        << QStringLiteral("[\"Caf\u00e9 \u05e9\u05dc\u05d5\u05dd \u20ac\"]")
        << R"(["Caf\u00e9 \u05e9\u05dc\u05d5\u05dd \u20ac"])";
    // U+1F3B5 less 0x10000 is 0xF3B5. Its upper ten bits, 0x3C, give d83c and its lower ten,
    // 0x3B5, give dfb5.
    QTest::newRow("astral emoji as surrogate pair")
        << QStringLiteral("{\"icon\": \"\U0001F3B5\"}") << R"({"icon": "\ud83c\udfb5"})";
    QTest::newRow("non-ASCII key") << QStringLiteral("{\"\u00fc\": 1}") << R"({"\u00fc": 1})";
    // The ".0" keeps a whole float from being read back as an integer, and negative zero keeps its
    // sign.
    QTest::newRow("whole floats keep .0") << "[1.0, -0.0, 100.0, 1e15]"
                                          << "[1.0, -0.0, 100.0, 1000000000000000.0]";
    QTest::newRow("shortest float digits") << "[0.1, 2.5, 0.30000000000000004, 3.14159]"
                                           << "[0.1, 2.5, 0.30000000000000004, 3.14159]";
    // Together with the 1e15 above, these values pin down where the notation changes: 0.0001 and
    // 1e15 are written out, 0.00001 and 1e16 are not. The exponent has a sign and at least two
    // digits.
    QTest::newRow("small and large floats in exponent form")
        << "[0.0001, 0.00001, 1.5e-7, 1e16, 1.2345678901234568e+17, 1e300]"
        << "[0.0001, 1e-05, 1.5e-07, 1e+16, 1.2345678901234568e+17, 1e+300]";
}

void TestJsonText::writes_stored_form()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(to_stored_json(parse_stored_json(input)), expected);
}

void TestJsonText::rewrite_keeps_unknown_members_in_order()
{
    ordered_json records = parse_stored_json(
        QStringLiteral(R"([{"zeta": 1, "app": "Preview", "extra": {"b": 2, "a": 1}, "x": 10}])"));
    // Assigning to an existing member replaces its value in place. The member stays second, where
    // a map with sorted keys would put it first.
    records[0]["app"] = "Google Chrome";
    QCOMPARE(to_stored_json(records),
             QStringLiteral(
                 R"([{"zeta": 1, "app": "Google Chrome", "extra": {"b": 2, "a": 1}, "x": 10}])"));
}

// Qt's usual decoding of UTF-8 drops a leading U+FEFF as a byte order mark, so a plain conversion
// would shorten the first three texts. In the last one the NUL must not end the text.
void TestJsonText::texts_round_trip_exactly_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("leading U+FEFF") << QStringLiteral("\uFEFFSong");
    QTest::newRow("only U+FEFF") << QStringLiteral("\uFEFF");
    QTest::newRow("U+FEFF twice, inside") << QStringLiteral("\uFEFF\uFEFFa\uFEFFb");
    QTest::newRow("astral, controls, NUL")
        << QStringLiteral("\U0001F3B5\x01\"\\") + QChar(0) + QChar(u'x');
}

// Text written as a member name and as a value reads back unchanged through another parser.
void TestJsonText::texts_round_trip_exactly()
{
    QFETCH(QString, text);
    ordered_json object = ordered_json::object();
    // The same text serves as key and value, so both ways of writing a string are covered.
    object[to_json_string(text)] = to_json_string(text);

    const ordered_json read = ordered_json::parse(to_stored_json(object).toStdString());
    QCOMPARE(read.size(), 1u);
    QCOMPARE(from_json_string(read.begin().key()), text);
    QCOMPARE(from_json_string(read.begin().value().get<std::string>()), text);
}

void TestJsonText::lone_surrogate_escapes_read_as_replacement_data()
{
    QTest::addColumn<QString>("escaped"); // the inside of a JSON text
    QTest::addColumn<QString>("expected");

    QTest::newRow("lone high") << R"(a\ud800b)" << QStringLiteral("a\uFFFDb");
    QTest::newRow("lone low, capitals") << R"(a\uDC00b)" << QStringLiteral("a\uFFFDb");
    QTest::newRow("high at the end") << R"(a\ud83c)" << QStringLiteral("a\uFFFD");
    QTest::newRow("high before a plain escape") << R"(\ud83c\u0041)" << QStringLiteral("\uFFFDA");
    QTest::newRow("reversed pair") << R"(\udfb5\ud83c)" << QStringLiteral("\uFFFD\uFFFD");
    // A high surrogate followed by another high one must not use it up: the first is replaced and
    // the second still forms a pair with the low one.
    QTest::newRow("lone high before a pair")
        << R"(\ud800\ud83c\udfb5)" << QStringLiteral("\uFFFD\U0001F3B5");
    QTest::newRow("escaped backslash, no escape") << R"(\\ud800)" << QStringLiteral("\\ud800");
}

// Other programs write lone surrogates; the rest of the value stays readable.
void TestJsonText::lone_surrogate_escapes_read_as_replacement()
{
    QFETCH(QString, escaped);
    QFETCH(QString, expected);
    // arg fills in both places marked %1, a value and a member name. The 7 after them shows that
    // reading goes on past the replaced text.
    const ordered_json read =
        parse_stored_json(QStringLiteral(R"(["%1", {"%1": 1}, 7])").arg(escaped));
    QCOMPARE(from_json_string(read[0].get<std::string>()), expected);
    QCOMPARE(from_json_string(read[1].begin().key()), expected);
    QCOMPARE(read[2], 7);
}

void TestJsonText::lone_surrogates_are_written_as_replacement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lone high") << QString(QChar(u'a')) + QChar(0xD800) + QChar(u'b')
                               << R"(["a\ufffdb"])";
    QTest::newRow("lone low at the end")
        << QString(QChar(u'a')) + QChar(0xDC00) << R"(["a\ufffd"])";
    QTest::newRow("reversed pair")
        << QString(QChar(0xDFB5)) + QChar(0xD83C) << R"(["\ufffd\ufffd"])";
    QTest::newRow("pair kept") << QString(QChar(0xD83C)) + QChar(0xDFB5) << R"(["\ud83c\udfb5"])";
}

// Written as the replacement character, which any parser reads and which is what a lone
// surrogate escape reads as.
void TestJsonText::lone_surrogates_are_written_as_replacement()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString written = to_stored_json(ordered_json::array({to_json_string(text)}));
    QCOMPARE(written, expected);
    QVERIFY(ordered_json::accept(written.toStdString()));
}

void TestJsonText::parse_refuses_bad_text_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("not JSON") << "[{\"app\": ";
    QTest::newRow("one level too deep") << nested_arrays(STORED_JSON_MAX_DEPTH + 1);
    // The text is balanced and ends in a valid value, so its depth is the only reason to refuse
    // it. A parser that recurses for each level could run out of stack before it reports anything.
    QTest::newRow("far too deep, objects")
        << QStringLiteral(R"({"a": )").repeated(100000) + QChar(u'1') + QString(100000, u'}');
    QTest::newRow("far too deep, arrays") << nested_arrays(100000);
    QTest::newRow("float beyond double") << R"({"x": 1e400})";
    QTest::newRow("negative float beyond double") << "[-1e400]";
    // Too long for a 64-bit integer, 400 digits can be read only as a double, and they exceed its
    // range of about 1.8e308 too.
    QTest::newRow("integer beyond double") << "[" + QString(400, u'9') + "]";
}

void TestJsonText::parse_refuses_bad_text()
{
    QFETCH(QString, text);
    // The exception type is part of the contract. The nlohmann parser reports a number out of
    // range with its own out_of_range, which is not a parse_error, so the number rows need that
    // case turned into a parse_error.
    QVERIFY_THROWS_EXCEPTION(nlohmann::json::parse_error, parse_stored_json(text));
}

void TestJsonText::parse_accepts_nesting_up_to_the_limit()
{
    QCOMPARE(parse_stored_json(nested_arrays(STORED_JSON_MAX_DEPTH)),
             nested_value(STORED_JSON_MAX_DEPTH));
    // Brackets inside texts are no nesting, nor is an escaped quote the end of a text.
    const QString brackets = QString(1000, u'[') + QString(1000, u'{');
    // The text begins with an escaped quote. Taking that quote for the end of the text would make
    // the 2000 opening brackets after it count as nesting.
    const ordered_json read =
        parse_stored_json(QStringLiteral("[\"\\\"") + brackets + QStringLiteral("\"]"));
    QCOMPARE(from_json_string(read[0].get<std::string>()), QChar(u'"') + brackets);
}

void TestJsonText::writer_refuses_values_nested_too_deep()
{
    // Reader and writer share one limit, so what can be written at full depth can also be read
    // again.
    QCOMPARE(to_stored_json(nested_value(STORED_JSON_MAX_DEPTH)),
             nested_arrays(STORED_JSON_MAX_DEPTH));
    QVERIFY_THROWS_EXCEPTION(ValueError, to_stored_json(nested_value(STORED_JSON_MAX_DEPTH + 1)));
    QVERIFY_THROWS_EXCEPTION(ValueError, to_stored_json(nested_value(100000)));
    ordered_json deep_member = ordered_json::object();
    // The array alone is exactly at the limit. The object around it adds one level, so objects and
    // arrays must count alike.
    deep_member["layout"] = nested_value(STORED_JSON_MAX_DEPTH);
    QVERIFY_THROWS_EXCEPTION(ValueError, to_stored_json(deep_member));
}

KORVANE_TEST_MAIN(TestJsonText)
#include "tst_json_text.moc"
