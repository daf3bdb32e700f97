/*
 * Tests how beat events pass from a producer to the display. The first tests drive BeatQueue
 * directly: a full queue drops its oldest entries, clear() empties it, and a producer and a
 * consumer thread can use it at once. The rest put a BeatScheduler on top, which draws events from
 * the queue and releases each one when a poll's time reaches its output time. An event can
 * therefore wait in two places, the queue and the scheduler, and BeatScheduler::clear() has to
 * empty both.
 */
#include "audio/beat_queue.h"
#include "audio/beat_scheduler.h"
#include "metronome_reference.h"
#include "support/test_environment.h"

#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// Every field derives from the index, so a torn read shows as an inconsistent event.
BeatEvent event_for(int index)
{
    return {index, index % 7 == 0, index % 3 != 0, 1000.0 + index * 0.25};
}

} // namespace

class TestBeatQueue : public QObject {
    Q_OBJECT

private slots:
    void keepsOrderAndDropsOldestWhenFull_data();
    void keepsOrderAndDropsOldestWhenFull();
    void clearForgetsPendingEvents();
    void consumerNeverSeesTornOrReorderedEvents();

    void schedulerReleasesTicksWhenHeard_data();
    void schedulerReleasesTicksWhenHeard();
    void schedulerClearForgetsQueuedAndHeld();
};

void TestBeatQueue::keepsOrderAndDropsOldestWhenFull_data()
{
    QTest::addColumn<int>("pushed");
    QTest::addColumn<int>("first_kept");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("exactly full") << 64 << 0;
    QTest::newRow("one over") << 65 << 1;
    // The queue holds 64 events, so 1000 pushes leave the last 64: indices 936 to 999.
    QTest::newRow("many laps over") << 1000 << 936;
}

void TestBeatQueue::keepsOrderAndDropsOldestWhenFull()
{
    QFETCH(int, pushed);
    QFETCH(int, first_kept);
    BeatQueue queue;
    for (int i = 0; i < pushed; ++i)
        queue.push(event_for(i));

    std::vector<BeatEvent> expected;
    for (int i = first_kept; i < pushed; ++i)
        expected.push_back(event_for(i));
    const std::vector<BeatEvent> events = drain(queue);
    QCOMPARE(describe(events), describe(expected));
    QVERIFY(events == expected); // output times included
    QVERIFY(queue.empty());
    QVERIFY(!queue.pop());
}

void TestBeatQueue::clearForgetsPendingEvents()
{
    BeatQueue queue;
    for (int i = 0; i < 100; ++i)
        queue.push(event_for(i));
    queue.pop();
    // By now 36 of the 100 events have been dropped and event 36 popped, so clear() runs on a
    // queue that has overflowed, not on a fresh one. The push afterwards shows that the queue
    // still works.
    queue.clear();
    QVERIFY(queue.empty());
    QVERIFY(!queue.pop());

    queue.push(event_for(500));
    QCOMPARE(queue.pop(), std::optional(event_for(500)));
}

void TestBeatQueue::consumerNeverSeesTornOrReorderedEvents()
{
    // The producer laps the consumer many times; whatever the consumer gets must be events that
    // were pushed, intact, in push order.
    constexpr int COUNT = 2'000'000;
    BeatQueue queue;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < COUNT; ++i)
            queue.push(event_for(i));
        done.store(true);
    });

    // Results are gathered in flags and checked only after the join: a failing QVERIFY returns
    // from the function, and destroying a thread that is still joinable ends the process.
    int previous = -1;
    int received = 0;
    bool intact = true;
    bool ordered = true;
    const auto take = [&](const BeatEvent& event) {
        intact = intact && event == event_for(event.beat_index);
        ordered = ordered && event.beat_index > previous;
        previous = event.beat_index;
        ++received;
    };
    while (!done.load()) {
        if (const auto event = queue.pop())
            take(*event);
    }
    producer.join();
    // The producer may push its last events between the loop's final pop and the store to done, so
    // what is left is taken here. No later push can drop the last CAPACITY events, hence the
    // checks on COUNT - 1 and on the least number received.
    while (const auto event = queue.pop())
        take(*event);

    QVERIFY(intact);
    QVERIFY(ordered);
    QCOMPARE(previous, COUNT - 1);
    QVERIFY(received >= int(BeatQueue::CAPACITY));
}

void TestBeatQueue::schedulerReleasesTicksWhenHeard_data()
{
    // Ticks 0..3 are heard at 10.0, 10.5, 11.0 and 11.5 s; the display polls at `polls`.
    QTest::addColumn<QList<double>>("polls");
    QTest::addColumn<QStringList>("shown"); // ticks each poll returns, "-" for none

    // Tick 0 is 1.0 s ahead at 9.0 and is held, whereas the last row polls at 8.0, where it is 2.0
    // s ahead and is released at once.
    QTest::newRow("before the first") << QList<double>{9.0, 9.999} << QStringList{"-", "-"};
    QTest::newRow("exactly at each")
        << QList<double>{10.0, 10.5, 11.0, 11.5} << QStringList{"0", "1", "2", "3"};
    QTest::newRow("a late poll gets all that are due, in order")
        << QList<double>{10.2, 11.2, 20.0} << QStringList{"0", "1 2", "3"};
    QTest::newRow("each tick once")
        << QList<double>{10.7, 10.7, 10.8} << QStringList{"0 1", "-", "-"};
    // A clock that runs far behind the output times would otherwise never show a tick.
    QTest::newRow("ticks implausibly far ahead show at once")
        << QList<double>{8.0} << QStringList{"0 1 2 3"};
}

void TestBeatQueue::schedulerReleasesTicksWhenHeard()
{
    QFETCH(QList<double>, polls);
    QFETCH(QStringList, shown);
    BeatQueue queue;
    BeatScheduler scheduler(queue);
    for (int i = 0; i < 4; ++i)
        queue.push({i, i == 0, false, 10.0 + 0.5 * i});

    QStringList got;
    for (const double now : polls) {
        QStringList beats;
        for (const BeatEvent& event : scheduler.due_beats(now))
            beats << QString::number(event.beat_index);
        got << (beats.isEmpty() ? QStringLiteral("-") : beats.join(u' '));
    }
    QCOMPARE(got, shown);
}

void TestBeatQueue::schedulerClearForgetsQueuedAndHeld()
{
    BeatQueue queue;
    BeatScheduler scheduler(queue);
    queue.push({0, true, false, 5.0});
    QVERIFY(scheduler.due_beats(4.9).empty()); // now held by the scheduler
    queue.push({1, false, false, 5.1});

    scheduler.clear();
    QVERIFY(queue.empty());
    // 100.0 is past both output times, so an event left in either place would come out here.
    QVERIFY(scheduler.due_beats(100.0).empty());
}

KORVANE_TEST_MAIN(TestBeatQueue)
#include "tst_beat_queue.moc"
