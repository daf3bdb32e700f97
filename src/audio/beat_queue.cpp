#include "audio/beat_queue.h"

#include <algorithm>

namespace korvane {

std::uint64_t BeatQueue::pack(const BeatEvent& event) noexcept
{
    return std::uint64_t(std::uint32_t(event.beat_index)) |
           (std::uint64_t(event.is_downbeat) << 32) | (std::uint64_t(event.is_subdivision) << 33);
}

BeatEvent BeatQueue::unpack(std::uint64_t payload, double output_time) noexcept
{
    return {int(std::uint32_t(payload)), bool(payload >> 32 & 1), bool(payload >> 33 & 1),
            output_time};
}

void BeatQueue::push(const BeatEvent& event) noexcept
{
    const std::uint64_t number = head_.load(std::memory_order_relaxed);
    Slot& slot = slots_[number % CAPACITY];
    slot.sequence.store(2 * number + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.payload.store(pack(event), std::memory_order_relaxed);
    slot.output_time.store(event.output_time, std::memory_order_relaxed);
    slot.sequence.store(2 * (number + 1), std::memory_order_release);
    head_.store(number + 1, std::memory_order_release);
}

std::optional<BeatEvent> BeatQueue::pop() noexcept
{
    for (;;) {
        const std::uint64_t head = head_.load(std::memory_order_acquire);
        if (tail_ >= head)
            return std::nullopt;
        // Events older than the last CAPACITY ones have been overwritten.
        tail_ = std::max(tail_, head - std::min(head, CAPACITY));

        const Slot& slot = slots_[tail_ % CAPACITY];
        const std::uint64_t before = slot.sequence.load(std::memory_order_acquire);
        const std::uint64_t payload = slot.payload.load(std::memory_order_relaxed);
        const double output_time = slot.output_time.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        const std::uint64_t after = slot.sequence.load(std::memory_order_relaxed);

        const std::uint64_t expected = 2 * (tail_ + 1);
        ++tail_;
        if (before == expected && after == expected)
            return unpack(payload, output_time);
        // The producer lapped us while we read this slot: that event is gone, try the next.
    }
}

void BeatQueue::clear() noexcept
{
    tail_ = head_.load(std::memory_order_acquire);
}

bool BeatQueue::empty() const noexcept
{
    return tail_ >= head_.load(std::memory_order_acquire);
}

} // namespace korvane
