// The stored JSON text form: member order, separators, escapes and number forms.

#include "core/json_text.h"
#include "support/test_environment.h"

using namespace korvane;
using nlohmann::ordered_json;

class TestJsonText : public QObject {
    Q_OBJECT

private slots:
    void writes_stored_form_data();
    void writes_stored_form();
    void rewrite_keeps_unknown_members_in_order();
    void parse_refuses_text_that_is_not_json();
};

void TestJsonText::writes_stored_form_data()
{
    QTest::addColumn<QString>("input"); // JSON parsed with member order kept
    QTest::addColumn<QString>("expected");

    QTest::newRow("scalars") << R"([null, true, false, 0, -7, 18446744073709551615])"
                             << R"([null, true, false, 0, -7, 18446744073709551615])";
    QTest::newRow("empty containers") << R"({"a": [], "b": {}})"
                                      << R"({"a": [], "b": {}})";
    QTest::newRow("nested, order kept")
        << R"({"z":1,"a":[{"y":2,"b":null}],"m":{"k":"v"}})"
        << R"({"z": 1, "a": [{"y": 2, "b": null}], "m": {"k": "v"}})";
    QTest::newRow("quote, backslash, short escapes") << R"(["a\"b\\c\n\r\t\b\f/"])"
                                                     << R"(["a\"b\\c\n\r\t\b\f/"])";
    QTest::newRow("other control characters and DEL") << "[\"\\u0001\\u001f\x7f\"]"
                                                      << R"(["\u0001\u001f\u007f"])";
    QTest::newRow("non-ASCII in the basic plane")
        << QStringLiteral("[\"Caf\u00e9 \u05e9\u05dc\u05d5\u05dd \u20ac\"]")
        << R"(["Caf\u00e9 \u05e9\u05dc\u05d5\u05dd \u20ac"])";
    QTest::newRow("astral emoji as surrogate pair")
        << QStringLiteral("{\"icon\": \"\U0001F3B5\"}") << R"({"icon": "\ud83c\udfb5"})";
    QTest::newRow("non-ASCII key") << QStringLiteral("{\"\u00fc\": 1}") << R"({"\u00fc": 1})";
    QTest::newRow("whole floats keep .0") << "[1.0, -0.0, 100.0, 1e15]"
                                          << "[1.0, -0.0, 100.0, 1000000000000000.0]";
    QTest::newRow("shortest float digits") << "[0.1, 2.5, 0.30000000000000004, 3.14159]"
                                           << "[0.1, 2.5, 0.30000000000000004, 3.14159]";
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
    records[0]["app"] = "Google Chrome";
    QCOMPARE(to_stored_json(records),
             QStringLiteral(
                 R"([{"zeta": 1, "app": "Google Chrome", "extra": {"b": 2, "a": 1}, "x": 10}])"));
}

void TestJsonText::parse_refuses_text_that_is_not_json()
{
    QVERIFY_THROWS_EXCEPTION(nlohmann::json::parse_error,
                             parse_stored_json(QStringLiteral("[{\"app\": ")));
}

KORVANE_TEST_MAIN(TestJsonText)
#include "tst_json_text.moc"
