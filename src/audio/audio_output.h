#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace korvane {

// Status bits that an output stream reports with a block (the values PortAudio uses).
enum StreamStatus : unsigned long {
    INPUT_UNDERFLOW = 0x1,
    INPUT_OVERFLOW = 0x2,
    OUTPUT_UNDERFLOW = 0x4,
    OUTPUT_OVERFLOW = 0x8,
    PRIMING_OUTPUT = 0x10,
};

// "output underflow, priming output": the set bits in words.
QString describe_stream_status(unsigned long status);

// One stereo, 32-bit float output stream on the default device, driven by a render function
// that the audio thread calls for every block of interleaved frames. `output_time` is when the
// block's first frame will be heard, in seconds on the stream's clock (see stream_time()).
class AudioOutput {
public:
    using RenderFunction = void (*)(void* context, float* out, unsigned long frames,
                                    unsigned long status, double output_time);

    virtual ~AudioOutput() = default;

    // Whether the audio library could be initialised in this process.
    virtual bool is_available() const = 0;
    // Opens and starts a stream. On failure returns the reason and leaves no stream open.
    virtual std::optional<QString> open(int sample_rate, unsigned long frames_per_buffer,
                                        RenderFunction render, void* context) = 0;
    // Stops the stream, letting queued blocks play out, and closes it. Errors are ignored.
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // Now, on the clock of the open stream's output times; 0 without a stream.
    virtual double stream_time() const = 0;
};

// The output through PortAudio's default device with its default high output latency.
std::unique_ptr<AudioOutput> make_portaudio_output();

// Whether PortAudio initialised; decided once per process, on the first call.
bool portaudio_available();

} // namespace korvane
