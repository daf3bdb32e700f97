#pragma once

#include "audio/measure_render.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvane {

// The measure rendering that the audio callback plays, swapped by the GUI thread without a lock.
// The one reader (the audio callback) bumps an entry/exit counter around its use, which is odd
// while it is inside. A replaced rendering is retired together with the counter value seen right
// after the swap; it is freed once that value was even (no reader could have picked it up) or
// the counter has moved on (the reader that may hold it has left), and the reader no longer
// plays it. The reader may go on playing a rendering across blocks after a newer one was
// published (until a tick boundary); it marks that one with keep() before it leaves. Publishing
// and freeing happen on the GUI thread only; the reader never waits and never frees.
class PublishedRender {
public:
    PublishedRender() = default;
    PublishedRender(const PublishedRender&) = delete;
    PublishedRender& operator=(const PublishedRender&) = delete;

    // GUI thread: makes `render` the one the next block plays.
    void publish(std::unique_ptr<const MeasureRender> render);
    // GUI thread: the rendering last published, or null.
    const MeasureRender* current() const { return owned_.get(); }
    // GUI thread: frees the retired renderings no reader can still hold.
    void reclaim();
    // GUI thread: number of retired renderings waiting to be freed.
    std::size_t retired_count() const { return retired_.size(); }
    // GUI thread, while no reader can run: forgets the rendering the reader played.
    void forget_playing() { playing_.store(nullptr, std::memory_order_relaxed); }

    // Audio thread: holds the current rendering (or null) until destroyed.
    class Reader {
    public:
        explicit Reader(PublishedRender& source) noexcept;
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // The rendering last published.
        const MeasureRender* get() const noexcept { return render_; }
        // The rendering this reader last kept, or null.
        const MeasureRender* playing() const noexcept
        {
            return source_.playing_.load(std::memory_order_relaxed);
        }
        // Keeps `render` (one that get() returned) alive past this reader's exit.
        void keep(const MeasureRender* render) noexcept
        {
            // Release: once the GUI thread sees the next rendering kept, this reader's reads of
            // the one before are done.
            source_.playing_.store(render, std::memory_order_release);
        }

    private:
        PublishedRender& source_;
        const MeasureRender* render_;
    };

private:
    struct Retired {
        std::unique_ptr<const MeasureRender> render;
        std::uint64_t reader_epoch;
    };

    std::atomic<const MeasureRender*> current_{nullptr};
    std::atomic<std::uint64_t> reader_epoch_{0};
    // Written by the reader while inside; the exit's release publishes it to reclaim().
    std::atomic<const MeasureRender*> playing_{nullptr};
    std::unique_ptr<const MeasureRender> owned_;
    std::vector<Retired> retired_;
};

} // namespace korvane
