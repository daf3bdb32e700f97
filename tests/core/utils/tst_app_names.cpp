// Application names as the program compares them, and names placed into AppleScript.

#include "core/utils/app_names.h"
#include "core/utils/apple_script.h"
#include "support/simulated_system.h"
#include "support/test_environment.h"

using namespace korvane;
using korvane::test::SimulatedSystem;

class TestAppNames : public QObject {
    Q_OBJECT

private slots:
    void letters_only_key_data();
    void letters_only_key();
    void browser_names_data();
    void browser_names();
    void applescript_literal_data();
    void applescript_literal();
    void canonical_id_prefers_the_bundle_identifier();
    void bundle_lookup_keeps_the_name_inside_its_literal();
};

void TestAppNames::letters_only_key_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");

    QTest::newRow("digits and blanks dropped") << "Guitar Pro 8"
                                               << "guitarpro";
    QTest::newRow("already a key") << "GuitarPro"
                                   << "guitarpro";
    QTest::newRow("punctuation and extension") << "Transcribe!.exe"
                                               << "transcribeexe";
    QTest::newRow("letters outside a to z") << "Café Müller"
                                            << "cafmller";
    QTest::newRow("empty") << ""
                           << "";
}

void TestAppNames::letters_only_key()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(normalize_app_name_key(name), key);
}

void TestAppNames::browser_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("browser");

    QTest::newRow("display name") << "Google Chrome" << true;
    QTest::newRow("executable") << "msedge.exe" << true;
    QTest::newRow("executable in capitals") << "FIREFOX.EXE" << true;
    QTest::newRow("short name") << "Arc" << true;
    QTest::newRow("vendor word in front") << "Microsoft Edge" << false;
    QTest::newRow("longer display name") << "Brave Browser" << false;
    QTest::newRow("extension only removed at the end") << "chrome.exe.bak" << false;
    QTest::newRow("not a browser") << "vlc.exe" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAppNames::browser_names()
{
    QFETCH(QString, name);
    QFETCH(bool, browser);
    QCOMPARE(is_browser_app(name), browser);
}

void TestAppNames::applescript_literal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << "Guitar Pro 8"
                           << "\"Guitar Pro 8\"";
    QTest::newRow("double quote") << "Evil\" & (do shell script \"x\") & \""
                                  << "\"Evil\\\" & (do shell script \\\"x\\\") & \\\"\"";
    QTest::newRow("backslash before quote") << "a\\\""
                                            << "\"a\\\\\\\"\"";
}

void TestAppNames::applescript_literal()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(applescript_string(text), literal);
}

void TestAppNames::canonical_id_prefers_the_bundle_identifier()
{
    SimulatedSystem mac(Platform::MacOS);
    mac.set_command("osascript", [](const QStringList& arguments) {
        const bool known = arguments.value(1).contains("tell application \"VLC\"");
        return SimulatedSystem::exited(0, known ? "org.VideoLAN.VLC\n" : "\n");
    });
    QCOMPARE(canonical_app_id("VLC"), QString("bundle:org.videolan.vlc"));
    QCOMPARE(canonical_app_id("Guitar Pro 8"), QString("name:guitarpro"));
    QCOMPARE(get_app_bundle_id(""), std::optional<QString>());

    SimulatedSystem windows(Platform::Windows);
    QCOMPARE(canonical_app_id("VLC"), QString("name:vlc"));
    QVERIFY(windows.commands_run.empty());
}

void TestAppNames::bundle_lookup_keeps_the_name_inside_its_literal()
{
    SimulatedSystem mac(Platform::MacOS);
    mac.set_command("osascript", [](const QStringList&) { return SimulatedSystem::exited(0); });
    get_app_bundle_id("X\" to quit");
    QCOMPARE(mac.commands_run.size(), 1u);
    const QStringList arguments = mac.commands_run.front().arguments;
    QCOMPARE(arguments.size(), 2);
    QCOMPARE(arguments[0], QString("-e"));
    QVERIFY(arguments[1].contains("tell application \"X\\\" to quit\""));
}

KORVANE_TEST_MAIN(TestAppNames)
#include "tst_app_names.moc"
