#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace korvane {

// One tick that the audio callback produced, as the beat display needs it.
struct BeatEvent {
    int beat_index = 0; // 0-based beat of the measure the tick belongs to
    bool is_downbeat = false;
    bool is_subdivision = false;
    double output_time = 0.0; // when the tick is heard, in seconds on the stream's clock

    friend bool operator==(const BeatEvent&, const BeatEvent&) = default;
};

// Hands ticks from the audio callback (the one producer) to the GUI thread (the one consumer).
// Holds the 64 most recent events: pushing onto a full queue discards the oldest. push() takes no
// lock and allocates nothing. Each slot carries the sequence number of the event written into it;
// the consumer checks that number after copying the slot (seqlock style), so an event the
// producer overwrote meanwhile is skipped instead of being read torn.
class BeatQueue {
public:
    static constexpr std::uint64_t CAPACITY = 64;

    // Producer side (audio thread).
    void push(const BeatEvent& event) noexcept;

    // Consumer side (GUI thread): the oldest event still held, if any.
    std::optional<BeatEvent> pop() noexcept;
    // Consumer side: forgets every event pushed so far.
    void clear() noexcept;
    // Consumer side: whether pop() would find nothing right now.
    bool empty() const noexcept;

private:
    struct Slot {
        // 2 × (event number + 1) once written, odd while being written, 0 when never written.
        std::atomic<std::uint64_t> sequence{0};
        std::atomic<std::uint64_t> payload{0};
        std::atomic<double> output_time{0.0};
    };
    static_assert(std::atomic<double>::is_always_lock_free);

    static std::uint64_t pack(const BeatEvent& event) noexcept;
    static BeatEvent unpack(std::uint64_t payload, double output_time) noexcept;

    std::array<Slot, CAPACITY> slots_;
    // Number of events pushed so far; written by the producer only.
    alignas(64) std::atomic<std::uint64_t> head_{0};
    // Number of the next event to read; the consumer's alone.
    alignas(64) std::uint64_t tail_ = 0;
};

} // namespace korvane
