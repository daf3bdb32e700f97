// Preference defaults, and the preference steps the practice window runs when it is built.

#include "core/preferences.h"
#include "support/test_environment.h"

using namespace korvane;

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void init() { prefs::open_scope(prefs::scope::PRACTICE_WINDOW)->clear(); }
    void defaults_when_absent();
    void stored_values_and_unconvertible_text();
    void locked_apps_migration_data();
    void locked_apps_migration();
    void locked_apps_not_a_map_is_empty_and_kept();
    void restore_settings_written_once();
    void maps_and_bytes_need_their_shape();
    void scopes_are_separate_files_under_the_organisation();
};

void TestPreferences::defaults_when_absent()
{
    QCOMPARE(prefs::read(prefs::MINIMIZE_ON_LAUNCH), true);
    QCOMPARE(prefs::read(prefs::DESKTOP_CLEANUP_ENABLED), true);
    QCOMPARE(prefs::read(prefs::RESTORE_GLOBAL_DELAY_SEC), 2.0);
    QCOMPARE(prefs::read(prefs::RESTORE_POLL_INTERVAL_MS), 500);
    QCOMPARE(prefs::read(prefs::RESTORE_STABLE_POLLS_REQUIRED), 2);
    QCOMPARE(prefs::read(prefs::TIMER_AUTO_START_ON_ITEM_LAUNCH), false);
    QCOMPARE(prefs::read(prefs::TIMER_AUTO_START_WITH_METRONOME), false);
    QCOMPARE(prefs::read(prefs::COMPACT_SPACEBAR_MODE), QString("metronome_only"));
    QCOMPARE(prefs::read(prefs::LAST_PLAYLIST_ID), 0);
    QCOMPARE(prefs::read(prefs::ACCESSIBILITY_PROMPT_SHOWN), false);
    QCOMPARE(prefs::read(prefs::METRONOME_VOLUME), 80);
    QCOMPARE(prefs::read(prefs::LAST_NOTIFIED_UPDATE_VERSION), QString());
    QVERIFY(prefs::read_map(*prefs::open_scope(prefs::scope::PRACTICE_WINDOW), prefs::LOCKED_APPS)
                .isEmpty());
}

void TestPreferences::stored_values_and_unconvertible_text()
{
    auto settings = prefs::open_scope(prefs::scope::PRACTICE_WINDOW);
    prefs::write(*settings, prefs::MINIMIZE_ON_LAUNCH, false);
    prefs::write(*settings, prefs::RESTORE_POLL_INTERVAL_MS, 50);
    prefs::write(*settings, prefs::RESTORE_GLOBAL_DELAY_SEC, "soon");
    settings->sync();

    // Values are read back from the file as text, through a fresh settings object.
    QSettings reread(prefs::ORGANIZATION, prefs::scope::PRACTICE_WINDOW);
    QCOMPARE(prefs::read(reread, prefs::MINIMIZE_ON_LAUNCH), false);
    QCOMPARE(prefs::read(reread, prefs::RESTORE_POLL_INTERVAL_MS), 50); // readers clamp, not here
    QCOMPARE(prefs::read(reread, prefs::RESTORE_GLOBAL_DELAY_SEC), 2.0);
}

void TestPreferences::locked_apps_migration_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("legacy names") << QVariantMap{{".gp", "Guitar Pro"}, {".mp3", "Transcribe"}}
                                  << QVariantMap{{".gp", "Guitar Pro 8"}, {".mp3", "Transcribe!"}}
                                  << true;
    QTest::newRow("current names")
        << QVariantMap{{".mp3", "Transcribe!"}, {".pdf", "Preview"}}
        << QVariantMap{{".mp3", "Transcribe!"}, {".pdf", "Preview"}} << false;
    QTest::newRow("only exact values")
        << QVariantMap{{".gp", "guitar pro"}, {".x", "Transcribe 2"}}
        << QVariantMap{{".gp", "guitar pro"}, {".x", "Transcribe 2"}} << false;
}

void TestPreferences::locked_apps_migration()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, expected);
    QFETCH(bool, rewritten);
    {
        auto settings = prefs::open_scope(prefs::scope::PRACTICE_WINDOW);
        prefs::write(*settings, prefs::LOCKED_APPS, stored);
    }
    // A marker value tells whether the map was written again.
    auto settings = prefs::open_scope(prefs::scope::PRACTICE_WINDOW);
    QVariantMap marked = stored;
    marked.insert("marker", "untouched");
    prefs::write(*settings, prefs::LOCKED_APPS, marked);

    const QVariantMap adopted = prefs::load_locked_apps(*settings);
    expected.insert("marker", "untouched");
    QCOMPARE(adopted, expected);
    QCOMPARE(prefs::read_map(*settings, prefs::LOCKED_APPS), rewritten ? expected : marked);
}

void TestPreferences::locked_apps_not_a_map_is_empty_and_kept()
{
    auto settings = prefs::open_scope(prefs::scope::PRACTICE_WINDOW);
    prefs::write(*settings, prefs::LOCKED_APPS, "Guitar Pro");
    QVERIFY(prefs::load_locked_apps(*settings).isEmpty());
    QCOMPARE(prefs::read(*settings, prefs::LOCKED_APPS), QVariant("Guitar Pro"));
}

void TestPreferences::restore_settings_written_once()
{
    auto settings = prefs::open_scope(prefs::scope::PRACTICE_WINDOW);
    QVERIFY(prefs::load_restore_settings(*settings).isEmpty());
    settings->sync();
    QStringList keys = settings->allKeys();
    keys.sort();
    QCOMPARE(keys, QStringList({"restore_global_delay_sec", "restore_poll_interval_ms",
                                "restore_stable_polls_required"}));
    QCOMPARE(prefs::read(*settings, prefs::RESTORE_GLOBAL_DELAY_SEC), 2.0);
    QCOMPARE(prefs::read(*settings, prefs::RESTORE_POLL_INTERVAL_MS), 500);
    QCOMPARE(prefs::read(*settings, prefs::RESTORE_STABLE_POLLS_REQUIRED), 2);

    // Present values are neither checked nor corrected.
    prefs::write(*settings, prefs::RESTORE_POLL_INTERVAL_MS, 50);
    prefs::write(*settings, prefs::APP_RESTORE_DELAYS, QVariantMap{{"VLC", 1.5}});
    QCOMPARE(prefs::load_restore_settings(*settings), QVariantMap({{"VLC", 1.5}}));
    QCOMPARE(prefs::read(*settings, prefs::RESTORE_POLL_INTERVAL_MS), 50);
}

void TestPreferences::maps_and_bytes_need_their_shape()
{
    auto settings = prefs::open_scope(prefs::scope::PRACTICE_WINDOW);
    prefs::write(*settings, prefs::APP_RESTORE_DELAYS, QStringList{"VLC"});
    QVERIFY(prefs::load_restore_settings(*settings).isEmpty());
    QVERIFY(prefs::read_bytes(*settings, prefs::PRACTICE_WINDOW_GEOMETRY).isEmpty());
    prefs::write(*settings, prefs::PRACTICE_WINDOW_GEOMETRY, QByteArray("\x01\x02", 2));
    QCOMPARE(prefs::read_bytes(*settings, prefs::PRACTICE_WINDOW_GEOMETRY),
             QByteArray("\x01\x02", 2));
}

void TestPreferences::scopes_are_separate_files_under_the_organisation()
{
    auto timer = prefs::open_scope(prefs::scope::TIMER_SETTINGS);
    prefs::write(*timer, prefs::METRONOME_VOLUME, 35);
    timer->sync();
    QVERIFY(timer->fileName().startsWith(test::isolated_home()));
    QVERIFY(timer->fileName().contains("KorvaneApp"));
    QVERIFY(timer->fileName().contains("TimerSettings"));
    QCOMPARE(prefs::read(prefs::METRONOME_VOLUME), 35);
    QCOMPARE(prefs::read(*prefs::open_scope(prefs::scope::PRACTICE_WINDOW),
                         prefs::Key<int>{prefs::scope::PRACTICE_WINDOW, "metronome_volume", -1}),
             -1);
}

KORVANE_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
