/*
 * Checks that MetronomeEngine::process_block allocates no memory while settings change between
 * blocks. The global operator new family is replaced by forms that go through allocate(), which
 * counts a call while the calling thread has set counting. One test first shows that the counter
 * works; the other plays 5000 blocks with setters, a stop and a restart in between, and sets the
 * flag around the callback alone.
 */
#include "audio/metronome_engine.h"
#include "fake_audio_output.h"
#include "support/test_environment.h"

#include <cstdlib>
#include <new>

// Every allocation of the process goes through these; the ones made on this thread while
// `counting` is set are counted.
namespace {

// Being per thread, the flag keeps allocations by other threads out of the count. The counter
// itself is a plain int, so only one thread at a time may set the flag.
thread_local bool counting = false;
int counted_allocations = 0;

void* allocate(std::size_t size, std::size_t alignment = 0)
{
    if (counting)
        ++counted_allocations;
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at alignment 64
    // become (100 + 63) / 64 * 64 = 128. malloc(0) may return null, which would look like a
    // failure below, so one byte is requested instead.
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocate(size, std::size_t(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
// Memory from malloc and from aligned_alloc is released with free alike, so the delete forms need
// not know which was used.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

using namespace korvane;
using namespace korvane::test;

class TestMetronomeAllocations : public QObject {
    Q_OBJECT

private slots:
    void countingSeesAllocations();
    void callbackNeverAllocates();
};

void TestMetronomeAllocations::countingSeesAllocations()
{
    counted_allocations = 0;
    counting = true;
    auto* probe = new std::vector<float>(100);
    counting = false;
    delete probe;
    // One allocation is the vector object, the other its buffer of 100 floats.
    QCOMPARE(counted_allocations, 2);
}

void TestMetronomeAllocations::callbackNeverAllocates()
{
    FakeAudioOutput::State device;
    MetronomeEngine engine(44100, 4, std::make_unique<FakeAudioOutput>(device));
    engine.start();
    QVERIFY(engine.is_running());

    const QString subdivisions[] = {QStringLiteral("quarter"), QStringLiteral("eighth"),
                                    QStringLiteral("triplet"), QStringLiteral("sixteenth")};
    std::vector<float> block(2 * MetronomeEngine::FRAMES_PER_BUFFER);
    counted_allocations = 0;
    for (int i = 0; i < 5000; ++i) {
        // Re-renders published between blocks, as the GUI thread does while a stream runs.
        if (i % 40 == 0)
            engine.set_bpm(20 + (i * 7) % 281);
        if (i % 90 == 0)
            engine.set_subdivision(subdivisions[(i / 90) % 4]);
        if (i % 130 == 0)
            engine.set_beats_per_measure(1 + (i / 130) % 7);
        if (i % 25 == 0)
            engine.set_volume((i % 100) / 100.0);
        // Blocks 4000 to 4499 run on a stopped engine, so the silent path and the restart are
        // covered as well.
        if (i == 4000)
            engine.stop();
        if (i == 4500)
            engine.start();

        const unsigned long status = i % 333 == 0 ? (unsigned long)OUTPUT_UNDERFLOW : 0UL;
        counting = true;
        engine.process_block(block.data(), MetronomeEngine::FRAMES_PER_BUFFER, status);
        counting = false;
    }
    QCOMPARE(counted_allocations, 0);
    // The blocks did play and report ticks.
    QVERIFY(engine.beat_queue().pop().has_value());
    QVERIFY(engine.xrun_count() > 0);
}

KORVANE_TEST_MAIN(TestMetronomeAllocations)
#include "tst_metronome_allocations.moc"
