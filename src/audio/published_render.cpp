/*
 * Swaps the rendering the audio thread reads and frees replaced ones once that thread is done with
 * them.
 */
#include "audio/published_render.h"

#include <algorithm>

namespace korvane {

void PublishedRender::publish(std::unique_ptr<const MeasureRender> render)
{
    // The swap must precede the counter read: if the counter is then even, say 4, a reader that
    // enters later makes it 5 and already loads the new pointer.
    current_.exchange(render.get(), std::memory_order_seq_cst);
    const std::uint64_t epoch = reader_epoch_.load(std::memory_order_seq_cst);
    if (owned_)
        retired_.push_back({std::move(owned_), epoch});
    owned_ = std::move(render);
    reclaim();
}

void PublishedRender::reclaim()
{
    const std::uint64_t now = reader_epoch_.load(std::memory_order_seq_cst);
    // Read after the counter, so that once a reader's exit is seen, whatever it kept is seen too.
    const MeasureRender* playing = playing_.load(std::memory_order_acquire);
    std::erase_if(retired_, [now, playing](const Retired& retired) {
        return (retired.reader_epoch % 2 == 0 || retired.reader_epoch != now) &&
               retired.render.get() != playing;
    });
}

PublishedRender::Reader::Reader(PublishedRender& source) noexcept
    : source_(source)
{
    source_.reader_epoch_.fetch_add(1, std::memory_order_seq_cst);
    render_ = source_.current_.load(std::memory_order_seq_cst);
}

PublishedRender::Reader::~Reader()
{
    source_.reader_epoch_.fetch_add(1, std::memory_order_release);
}

} // namespace korvane
