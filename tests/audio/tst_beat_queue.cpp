#include "audio/beat_queue.h"
#include "metronome_reference.h"
#include "support/test_environment.h"

#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// Every field derives from the index, so a torn read shows as an inconsistent event.
BeatEvent event_for(int index)
{
    return {index, index % 7 == 0, index % 3 != 0};
}

} // namespace

class TestBeatQueue : public QObject {
    Q_OBJECT

private slots:
    void keepsOrderAndDropsOldestWhenFull_data();
    void keepsOrderAndDropsOldestWhenFull();
    void clearForgetsPendingEvents();
    void consumerNeverSeesTornOrReorderedEvents();
};

void TestBeatQueue::keepsOrderAndDropsOldestWhenFull_data()
{
    QTest::addColumn<int>("pushed");
    QTest::addColumn<int>("first_kept");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("exactly full") << 64 << 0;
    QTest::newRow("one over") << 65 << 1;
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
    QCOMPARE(describe(drain(queue)), describe(expected));
    QVERIFY(queue.empty());
    QVERIFY(!queue.pop());
}

void TestBeatQueue::clearForgetsPendingEvents()
{
    BeatQueue queue;
    for (int i = 0; i < 100; ++i)
        queue.push(event_for(i));
    queue.pop();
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
    while (const auto event = queue.pop())
        take(*event);

    QVERIFY(intact);
    QVERIFY(ordered);
    QCOMPARE(previous, COUNT - 1);
    QVERIFY(received >= int(BeatQueue::CAPACITY));
}

KORVANE_TEST_MAIN(TestBeatQueue)
#include "tst_beat_queue.moc"
