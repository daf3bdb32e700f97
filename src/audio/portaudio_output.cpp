/*
 * Implements AudioOutput on PortAudio's default output device and holds at most one open stream.
 * open() stores the render function and its context, then starts the stream; from then on
 * PortAudio's thread calls callback(), which passes each block on with its status flags and the
 * time it will be heard. The library is initialised by portaudio_available(), which has to succeed
 * before open() is called. The render context must stay alive until close() returns.
 */
#include "audio/audio_output.h"

#include <portaudio.h>

#include <QStringList>

#include <mutex>

namespace korvane {

// callback() hands PortAudio's status flags on untranslated, which works only while these
// constants have the same values.
static_assert(INPUT_UNDERFLOW == paInputUnderflow && INPUT_OVERFLOW == paInputOverflow &&
              OUTPUT_UNDERFLOW == paOutputUnderflow && OUTPUT_OVERFLOW == paOutputOverflow &&
              PRIMING_OUTPUT == paPrimingOutput);

// Names the set bits in table order: an output underflow during priming gives "output underflow,
// priming output". Zero gives an empty string, and unknown bits are skipped.
QString describe_stream_status(unsigned long status)
{
    static const std::pair<unsigned long, const char*> NAMES[] = {
        {INPUT_UNDERFLOW, "input underflow"},   {INPUT_OVERFLOW, "input overflow"},
        {OUTPUT_UNDERFLOW, "output underflow"}, {OUTPUT_OVERFLOW, "output overflow"},
        {PRIMING_OUTPUT, "priming output"},
    };
    QStringList words;
    for (const auto& [bit, name] : NAMES) {
        if (status & bit)
            words << QString::fromLatin1(name);
    }
    return words.join(QStringLiteral(", "));
}

bool portaudio_available()
{
    // Initialised once and kept for the life of the process.
    static const bool available = Pa_Initialize() == paNoError;
    return available;
}

namespace {

class PortAudioOutput final : public AudioOutput {
public:
    ~PortAudioOutput() override { close(); }

    bool is_available() const override { return portaudio_available(); }

    std::optional<QString> open(int sample_rate, unsigned long frames_per_buffer,
                                RenderFunction render, void* context) override
    {
        // The old stream must be gone before render_ and context_ change, or its callback could
        // pair the new function with the old context.
        close();
        const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
        if (device == paNoDevice)
            return QStringLiteral("no default output device");

        // Set before the stream starts, since the first callback may arrive before Pa_StartStream
        // returns.
        render_ = render;
        context_ = context;
        PaStreamParameters parameters{};
        parameters.device = device;
        parameters.channelCount = 2;
        parameters.sampleFormat = paFloat32;
        // The high default (about 40-100 ms) rides out scheduling stalls of a busy desktop that
        // the low one turns into audible dropouts; the beat display waits for each tick's output
        // time, so the extra latency does not show.
        parameters.suggestedLatency = Pa_GetDeviceInfo(device)->defaultHighOutputLatency;

        PaStream* stream = nullptr;
        PaError error = Pa_OpenStream(&stream, nullptr, &parameters, sample_rate, frames_per_buffer,
                                      paNoFlag, &PortAudioOutput::callback, this);
        if (error != paNoError)
            return QString::fromUtf8(Pa_GetErrorText(error));
        error = Pa_StartStream(stream);
        if (error != paNoError) {
            Pa_CloseStream(stream);
            return QString::fromUtf8(Pa_GetErrorText(error));
        }
        // Reached only with a running stream; after a failure stream_ stays null, so is_open() is
        // false and close() has nothing to do.
        stream_ = stream;
        return std::nullopt;
    }

    void close() override
    {
        if (!stream_)
            return;
        // Stopping, unlike aborting, waits until the queued blocks have played, so this call can
        // block for about the output latency.
        Pa_StopStream(stream_);
        Pa_CloseStream(stream_);
        stream_ = nullptr;
    }

    bool is_open() const override { return stream_ != nullptr; }

    // Uses the same clock as the output times given to the render function, so the two can be
    // compared directly. Without a stream there is no clock and the result is 0.
    double stream_time() const override { return stream_ ? Pa_GetStreamTime(stream_) : 0.0; }

private:
    static int callback(const void*, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags status,
                        void* user_data)
    {
        auto* self = static_cast<PortAudioOutput*>(user_data);
        // Host APIs that cannot tell the DAC time report 0; the block is then taken as heard now.
        const double output_time =
            time->outputBufferDacTime != 0.0 ? time->outputBufferDacTime : time->currentTime;
        self->render_(self->context_, static_cast<float*>(output), frames, status, output_time);
        // The stream never ends by itself; it runs until close().
        return paContinue;
    }

    PaStream* stream_ = nullptr;
    RenderFunction render_ = nullptr;
    void* context_ = nullptr;
};

} // namespace

std::unique_ptr<AudioOutput> make_portaudio_output()
{
    return std::make_unique<PortAudioOutput>();
}

} // namespace korvane
