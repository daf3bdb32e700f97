#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

// Debug-build checks of the thread roles that the metronome's interfaces state. Release builds
// keep no state and check nothing; a failed check aborts through Q_ASSERT.
namespace korvane {

// The thread that created the object is its only user (the GUI thread of an engine).
class ThreadAffinity {
public:
    void check() const noexcept
    {
#ifndef QT_NO_DEBUG
        Q_ASSERT_X(std::this_thread::get_id() == owner_, "ThreadAffinity",
                   "called from a thread other than the owner's");
#endif
    }

private:
#ifndef QT_NO_DEBUG
    std::thread::id owner_ = std::this_thread::get_id();
#endif
};

// A section that one thread at a time runs (the audio callback, the single producer of the beat
// queue). Lock-free and allocation-free, so it may guard the callback itself.
class ExclusiveSection {
public:
    class Scope {
    public:
        explicit Scope([[maybe_unused]] ExclusiveSection& section) noexcept
#ifndef QT_NO_DEBUG
            : section_(section)
        {
            Q_ASSERT_X(!section_.busy_.exchange(true, std::memory_order_acquire),
                       "ExclusiveSection", "entered by two threads at once");
        }
        ~Scope()
        {
            section_.busy_.store(false, std::memory_order_release);
        }

    private:
        ExclusiveSection& section_;
#else
        {
        }
#endif
    };

private:
#ifndef QT_NO_DEBUG
    std::atomic<bool> busy_{false};
#endif
};

} // namespace korvane
