#pragma once

#include "audio/audio_output.h"

namespace korvane::test {

// An output device that exists only in memory: the test drives the blocks itself through
// MetronomeEngine::process_block. Counts the streams it opened and closed; its stream clock
// reads whatever the test sets.
class FakeAudioOutput : public AudioOutput {
public:
    struct State {
        bool available = true;
        bool fail_to_open = false;
        int opened = 0;
        int closed = 0;
        double now = 0.0;
        int open_streams() const { return opened - closed; }
    };

    explicit FakeAudioOutput(State& state)
        : state_(state)
    {
    }

    bool is_available() const override { return state_.available; }

    std::optional<QString> open(int, unsigned long, RenderFunction, void*) override
    {
        if (state_.fail_to_open)
            return QStringLiteral("Device unavailable");
        ++state_.opened;
        open_ = true;
        return std::nullopt;
    }

    void close() override
    {
        if (open_)
            ++state_.closed;
        open_ = false;
    }

    bool is_open() const override { return open_; }
    double stream_time() const override { return open_ ? state_.now : 0.0; }

private:
    State& state_;
    bool open_ = false;
};

} // namespace korvane::test
