// Which value wins for each practice setting of an entry (listing, controls, timer launch), and
// the practice-settings vocabulary.

#include "core/practice/effective_settings.h"

#include "support/library_fixture.h"
#include "support/test_environment.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// A negative number stands for an absent setting, because a table column of type int cannot hold
// an empty optional. Zero stays a real value: number(0) is an optional holding 0, which the row
// about zeros depends on.
std::optional<int> number(int value)
{
    // The std::optional<int> is spelled out because the two branches of the conditional need a
    // common type, and nullopt and a plain int have none.
    return value < 0 ? std::nullopt : std::optional<int>(value);
}
// Only "-" becomes an absent text. An empty string stays a present but empty setting, so a row can
// test "set to nothing" apart from "not set".
std::optional<QString> text(const QString& value)
{
    return value == "-" ? std::nullopt : std::optional<QString>(value);
}

// An entry of the given source ("asset", "collection" or "none" for a source that is gone).
PlaylistItem entry_of(const QString& source)
{
    PlaylistItem entry;
    entry.id = 1;
    // A source of "none" also gets the type "asset" but no asset object below, so the entry names
    // a kind of source that it cannot reach.
    entry.item_type = source == "collection" ? "collection" : "asset";
    // At most one of the two optionals is filled, and with default settings, so a test sets just
    // the source values its row is about.
    if (source == "asset")
        entry.asset = Asset{};
    else if (source == "collection")
        entry.collection = Collection{};
    return entry;
}

} // namespace

// Qt Test pairs slots by name: the slot ending in _data fills a table, then the slot without the
// suffix runs once per row. Renaming one of a pair without the other cuts the test off from its
// rows. The last slot has no table and runs once.
class TestEffectiveSettings : public QObject {
    Q_OBJECT

private slots:
    void selection_values_data();
    void selection_values();
    void launch_values_data();
    void launch_values();
    void beats_per_measure_data();
    void beats_per_measure();
    void subdivisions_data();
    void subdivisions();
    void time_signature_saved_for_every_entry();
};

// Each row gives the entry's own values, the minutes of its source and the five results expected
// from them. The order of the streamed values must follow the order of the columns, and string
// literals arrive as QString, so the text columns have that type.
void TestEffectiveSettings::selection_values_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("own_minutes");    // -1: none
    QTest::addColumn<int>("source_minutes"); // -1: none
    QTest::addColumn<int>("own_bpm");
    QTest::addColumn<QString>("own_subdivision"); // "-": none
    QTest::addColumn<QString>("own_time_signature");
    // The listing and the duration control have separate columns because they can differ: an entry
    // without minutes may be listed with none while the control still needs a number to show.
    QTest::addColumn<int>("listed"); // -1: none
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("bpm");
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("time_signature");

    // The entry's 25 minutes win over the asset's 7, both in the listing and in the control. The
    // stored key "triplet" is shown as the label "Triplets".
    QTest::newRow("own values") << "asset" << 25 << 7 << 90 << "triplet"
                                << "6/8" << 25 << 25 << 90 << "Triplets"
                                << "6/8";
    // With no minutes of its own the entry takes the asset's 7. The absent time signature is shown
    // as 4/4.
    QTest::newRow("asset's minutes") << "asset" << -1 << 7 << 60 << "eighth"
                                     << "-" << 7 << 7 << 60 << "Eighth Notes"
                                     << "4/4";
    QTest::newRow("collection's minutes") << "collection" << -1 << 12 << 60 << "sixteenth"
                                          << "-" << 12 << 12 << 60 << "Sixteenth Notes"
                                          << "4/4";
    // The source exists but has no minutes either, so the listing and the control both give 10.
    // This default differs from the 5 that the control shows when the source is gone.
    QTest::newRow("no minutes anywhere: 10") << "asset" << -1 << -1 << 60 << "quarter"
                                             << "-" << 10 << 10 << 60 << "Quarter Notes"
                                             << "4/4";
    // Without a source the listing has no value at all, while the control falls back on 5 minutes.
    // The absent tempo, subdivision and time signature give 60, "Quarter Notes" and 4/4.
    QTest::newRow("source gone: no minutes") << "none" << -1 << -1 << -1 << "-"
                                             << "-" << -1 << 5 << 60 << "Quarter Notes"
                                             << "4/4";
    // A stored 0 counts as the entry's own value, so the listing gives 0 and not the asset's 7.
    // The control does not show 0 and goes to 5, again passing over the 7. Tempo 0 gives 60, the
    // unknown key "whole" gives "Quarter Notes" and the empty signature gives 4/4.
    QTest::newRow("zeros fall back on the controls") << "asset" << 0 << 7 << 0 << "whole"
                                                     << "" << 0 << 5 << 60 << "Quarter Notes"
                                                     << "4/4";
}

void TestEffectiveSettings::selection_values()
{
    QFETCH(QString, source);
    QFETCH(int, own_minutes);
    QFETCH(int, source_minutes);
    QFETCH(int, own_bpm);
    QFETCH(QString, own_subdivision);
    QFETCH(QString, own_time_signature);
    QFETCH(int, listed);
    QFETCH(int, duration);
    QFETCH(int, bpm);
    QFETCH(QString, division);
    QFETCH(QString, time_signature);

    PlaylistItem entry = entry_of(source);
    entry.settings.practice_time = number(own_minutes);
    entry.settings.bpm = number(own_bpm);
    entry.settings.subdivision = text(own_subdivision);
    entry.settings.time_signature = text(own_time_signature);
    // Source minutes can be stored only where a source object exists; in the "none" row the column
    // has no effect.
    if (entry.asset)
        entry.asset->settings.practice_time = number(source_minutes);
    if (entry.collection)
        entry.collection->settings.practice_time = number(source_minutes);

    // The expected number goes through the same conversion as the input, so -1 demands an empty
    // optional and 0 demands an optional holding 0. A plain int comparison could not tell these
    // apart.
    QCOMPARE(listed_practice_time(entry), number(listed));
    QCOMPARE(duration_control_value(entry), duration);
    QCOMPARE(bpm_control_value(entry), bpm);
    QCOMPARE(subdivision_control_label(entry), division);
    QCOMPARE(time_signature_control_value(entry), time_signature);
}

// Two states of one entry compete here: the one held in memory and the one read at launch. The
// rows vary which of them still has a source and which values that source carries; the last four
// columns are the label chosen in the controls and the results.
void TestEffectiveSettings::launch_values_data()
{
    QTest::addColumn<QString>("memory_source");
    QTest::addColumn<QString>("memory_signature"); // of the source in memory
    QTest::addColumn<QString>("fresh_source");     // "missing": the read found no entry
    QTest::addColumn<QString>("fresh_signature");
    QTest::addColumn<QString>("fresh_mode");
    QTest::addColumn<QString>("division_label");
    QTest::addColumn<QString>("time_signature");
    QTest::addColumn<QString>("timer_mode");
    QTest::addColumn<QString>("subdivision");

    // Both states have an asset and they disagree, 4/4 against 3/4. The later read supplies the
    // time signature and the timer mode, while the subdivision key comes from the control's label.
    QTest::newRow("asset read at launch wins") << "asset"
                                               << "4/4"
                                               << "asset"
                                               << "3/4"
                                               << "stopwatch"
                                               << "Triplets"
                                               << "3/4"
                                               << "stopwatch"
                                               << "triplet";
    QTest::newRow("collection read at launch") << "collection"
                                               << "-"
                                               << "collection"
                                               << "7/8"
                                               << "-"
                                               << "Eighth Notes"
                                               << "7/8"
                                               << "countdown"
                                               << "eighth";
    // The source that was read replaces the one in memory as a whole. Its absent signature gives
    // the default 4/4 instead of reaching back to the 5/4 in memory, so values of the two states
    // are not mixed.
    QTest::newRow("read source without values") << "asset"
                                                << "5/4"
                                                << "asset"
                                                << "-"
                                                << "-"
                                                << "Sixteenth Notes"
                                                << "4/4"
                                                << "countdown"
                                                << "sixteenth";
    // No entry was read, so the asset in memory decides and its 5/4 is used. "Whole Notes" is no
    // known label and becomes the key "quarter".
    QTest::newRow("entry gone: memory") << "asset"
                                        << "5/4"
                                        << "missing"
                                        << "-"
                                        << "-"
                                        << "Whole Notes"
                                        << "5/4"
                                        << "countdown"
                                        << "quarter";
    // The entry was read but has no source, so the collection in memory decides with 2/4. The 3/4
    // and "stopwatch" of this row have no source object to be stored in and never reach the entry,
    // hence "countdown".
    QTest::newRow("source gone since: memory") << "collection"
                                               << "2/4"
                                               << "none"
                                               << "3/4"
                                               << "stopwatch"
                                               << "Quarter Notes"
                                               << "2/4"
                                               << "countdown"
                                               << "quarter";
    // With no source on either side the defaults 4/4 and "countdown" apply. The entry read at
    // launch still carries its own 6/8, so the row also demands that this copy is not used.
    QTest::newRow("nothing anywhere") << "none"
                                      << "-"
                                      << "none"
                                      << "-"
                                      << "stopwatch"
                                      << "Quarter Notes"
                                      << "4/4"
                                      << "countdown"
                                      << "quarter";
}

void TestEffectiveSettings::launch_values()
{
    QFETCH(QString, memory_source);
    QFETCH(QString, memory_signature);
    QFETCH(QString, fresh_source);
    QFETCH(QString, fresh_signature);
    QFETCH(QString, fresh_mode);
    QFETCH(QString, division_label);
    QFETCH(QString, time_signature);
    QFETCH(QString, timer_mode);
    QFETCH(QString, subdivision);

    PlaylistItem memory = entry_of(memory_source);
    if (memory.asset)
        memory.asset->settings.time_signature = text(memory_signature);
    if (memory.collection)
        memory.collection->settings.time_signature = text(memory_signature);
    // The entry's own copy is shown in the controls, never given to the timer while a source
    // exists.
    memory.settings.time_signature = QStringLiteral("6/8");
    // Clearing the copy in memory leaves that entry with no signature at all, which the row
    // expecting the default 4/4 is set up for.
    if (memory_source == "none")
        memory.settings.time_signature = std::nullopt;

    // An empty optional means that no entry was found. That is a different case from an entry
    // whose source is gone, although both lead back to memory.
    std::optional<PlaylistItem> fresh;
    if (fresh_source != "missing") {
        fresh = entry_of(fresh_source);
        fresh->settings.time_signature = QStringLiteral("6/8");
        if (fresh->asset) {
            fresh->asset->settings.time_signature = text(fresh_signature);
            fresh->asset->settings.timer_mode = text(fresh_mode);
        }
        if (fresh->collection) {
            fresh->collection->settings.time_signature = text(fresh_signature);
            fresh->collection->settings.timer_mode = text(fresh_mode);
        }
    }

    // Neither entry has minutes or a tempo set here, so 45 and 132 in the result can come only
    // from the control values, which are minutes, tempo and subdivision label in that order.
    const TimerLaunchSettings launch =
        timer_launch_settings(PracticeControlValues{45, 132, division_label}, memory, fresh);
    QCOMPARE(launch.minutes, 45);
    QCOMPARE(launch.bpm, 132);
    QCOMPARE(launch.subdivision, subdivision);
    QCOMPARE(launch.time_signature, time_signature);
    QCOMPARE(launch.timer_mode, timer_mode);
}

// The beats are the number before the slash, and a text without a slash is read whole, so "5"
// gives 5. Where no positive number can be read the result is 4; the empty text shows that this is
// a default and not the denominator.
void TestEffectiveSettings::beats_per_measure_data()
{
    QTest::addColumn<QString>("time_signature");
    QTest::addColumn<int>("beats");

    QTest::newRow("3/4") << "3/4" << 3;
    QTest::newRow("6/8") << "6/8" << 6;
    QTest::newRow("12/8") << "12/8" << 12;
    QTest::newRow("no denominator") << "5" << 5;
    QTest::newRow("not a number") << "x/4" << 4;
    QTest::newRow("empty") << "" << 4;
    QTest::newRow("zero beats") << "0/4" << 4;
}

void TestEffectiveSettings::beats_per_measure()
{
    QFETCH(QString, time_signature);
    QFETCH(int, beats);
    // The namespace has to be written out: inside the class the plain name finds the test slot,
    // which takes no arguments and hides the function under test.
    QCOMPARE(korvane::beats_per_measure(time_signature), beats);
}

void TestEffectiveSettings::subdivisions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("ticks");
    QTest::newRow("quarter") << "quarter"
                             << "Quarter Notes" << 1;
    QTest::newRow("eighth") << "eighth"
                            << "Eighth Notes" << 2;
    QTest::newRow("triplet") << "triplet"
                             << "Triplets" << 3;
    QTest::newRow("sixteenth") << "sixteenth"
                               << "Sixteenth Notes" << 4;
    // Unknown texts read back as the first subdivision; an unknown key has no ticks.
    QTest::newRow("unknown") << "whole"
                             << "Quarter Notes" << 0;
}

void TestEffectiveSettings::subdivisions()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(int, ticks);
    QCOMPARE(subdivision_label(key), label);
    QCOMPARE(subdivision_ticks(key), ticks);
    // Only known keys survive the way to the label and back. "whole" is shown as "Quarter Notes",
    // which reads back as "quarter", so its row checks the fallback for an unknown label instead.
    if (ticks > 0) {
        QCOMPARE(subdivision_key(label), key);
        QVERIFY(subdivision_display_labels().contains(label));
    } else {
        QCOMPARE(subdivision_key(u"Whole Notes"), QStringLiteral("quarter"));
    }
}

// An entry added from a 3/4 asset shows 4/4 in the controls but its timer starts in 3/4; saving
// the time signature sets it on the asset and on every entry of it.
void TestEffectiveSettings::time_signature_saved_for_every_entry()
{
    TemporaryStore db;
    Store& store = db.store();
    const Asset score = add_file(store, "Score");
    // The asset gets its 3/4 before any entry of it is added, so the checks below start from
    // entries whose source already has a signature.
    store.update_asset_time_signature(score.id, "3/4");
    const Collection set = store.create_collection("Set", {score.id});
    const qint64 one = store.create_playlist("One").id;
    const qint64 two = store.create_playlist("Two").id;
    store.add_to_playlist(one, {score.id});
    // Playlist "One" now holds the asset at index 0 and the collection at index 1, and the reads
    // below rely on these positions. The collection contains the same asset, which makes it a good
    // test of whether a save spreads too far.
    store.add_to_playlist(one, {set.id}, "collection");
    store.add_to_playlist(two, {score.id});

    const PlaylistItem entry = store.playlist_items(one).front();
    // The control shows what the timer plays.
    QCOMPARE(time_signature_control_value(entry), QStringLiteral("3/4"));
    // This overload takes the store in place of an entry that was already read.
    QCOMPARE(timer_launch_settings(store, {10, 60, "Quarter Notes"}, entry).time_signature,
             QStringLiteral("3/4"));

    // The save goes through the entry in "One", but the new 5/4 must also show up in "Two", whose
    // entry has the same asset. Items are read from the store again after it, since the local
    // entry is a copy taken before.
    save_entry_time_signature(store, entry, "5/4");
    QCOMPARE(store.get_asset(score.id)->settings.time_signature, std::optional<QString>("5/4"));
    QCOMPARE(time_signature_control_value(store.playlist_items(two).front()),
             QStringLiteral("5/4"));
    // The collection entry is its own source and keeps its value.
    QCOMPARE(store.playlist_items(one).at(1).settings.time_signature, std::optional<QString>());

    // Saving tempo and subdivision follows the same path for a collection: both the collection and
    // its entry change. The asset's entry in "Two" keeps a stored tempo of 60, although the asset
    // belongs to that collection.
    save_entry_metronome(store, store.playlist_items(one).at(1), 84, "triplet");
    QCOMPARE(store.get_collection(set.id)->settings.bpm, std::optional<int>(84));
    QCOMPARE(store.playlist_items(one).at(1).settings.subdivision,
             std::optional<QString>("triplet"));
    QCOMPARE(store.playlist_items(two).front().settings.bpm, std::optional<int>(60));
}

// The Q_OBJECT class is defined in a source file and not in a header, so the code that moc
// generates for it has to be included after the class.
KORVANE_TEST_MAIN(TestEffectiveSettings)
#include "tst_effective_settings.moc"
