/*
 * Plays one decoded sound through a PortAudio stream that is opened for each play() and closed
 * afterwards. The audio thread pulls blocks from render() until the samples run out; the stream's
 * finished callback then queues a notice, and the GUI thread closes the stream when it handles it.
 * The two threads share the read position, the volume and the stream generation.
 */
#include "audio/portaudio_alarm_player.h"

#include "audio/alarm_sound.h"
#include "audio/audio_output.h"
#include "core/logging.h"

#include <portaudio.h>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

logging::Logger& alarm_logger()
{
    return logging::get_logger(QStringLiteral("ui.alarm_player"));
}

} // namespace

// PortAudio takes plain function pointers, so these static members recover the player from
// user_data, the `this` that play() passed to Pa_OpenStream.
struct AlarmStreamCallbacks {
    static int render(const void*, void* output, unsigned long frames,
                      const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user_data)
    {
        const bool more = static_cast<PortAudioAlarmPlayer*>(user_data)->render(
            static_cast<float*>(output), frames);
        // After paComplete the last block still plays out before the stream finishes.
        return more ? paContinue : paComplete;
    }

    static void finished(void* user_data)
    {
        static_cast<PortAudioAlarmPlayer*>(user_data)->post_finished();
    }
};

PortAudioAlarmPlayer::PortAudioAlarmPlayer(StereoSound sound)
    : sound_(std::move(sound))
{
}

// The callbacks hold a raw pointer to this player, so the stream has to be closed before the
// members go.
PortAudioAlarmPlayer::~PortAudioAlarmPlayer()
{
    _close();
}

void PortAudioAlarmPlayer::play()
{
    _close();
    if (!portaudio_available()) {
        alarm_logger().warning(QStringLiteral("No audio output for the alarm"));
        return;
    }
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) {
        alarm_logger().warning(QStringLiteral("No default output device for the alarm"));
        return;
    }
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = 2;
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = Pa_GetDeviceInfo(device)->defaultLowOutputLatency;

    // The old stream is closed, so no callback is using these. Both must be set before
    // Pa_StartStream, because the audio thread may read them before that call returns.
    position_ = 0;
    ++generation_;
    PaStream* stream = nullptr;
    PaError error = Pa_OpenStream(&stream, nullptr, &parameters, WAV_OUTPUT_RATE, FRAMES_PER_BUFFER,
                                  paNoFlag, &AlarmStreamCallbacks::render, this);
    if (error == paNoError) {
        // PortAudio accepts this callback only while the stream is stopped, hence before the
        // start.
        error = Pa_SetStreamFinishedCallback(stream, &AlarmStreamCallbacks::finished);
        if (error == paNoError)
            error = Pa_StartStream(stream);
        if (error != paNoError)
            Pa_CloseStream(stream);
    }
    if (error != paNoError) {
        alarm_logger().warning(QStringLiteral("Cannot play the alarm: %1")
                                   .arg(QString::fromUtf8(Pa_GetErrorText(error))));
        return;
    }
    // Stored only after every step succeeded, so is_open() stays false after a failure. The notice
    // of a very short sound may already be queued by now, but it runs on this thread after play()
    // has returned.
    stream_ = stream;
}

void PortAudioAlarmPlayer::stop()
{
    _close();
}

void PortAudioAlarmPlayer::_close()
{
    if (!stream_)
        return;
    // Aborting drops the blocks still queued, so the sound ends at once.
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
    stream_ = nullptr;
}

void PortAudioAlarmPlayer::set_volume(double volume)
{
    // std::clamp would let NaN through, and every sample would then become NaN.
    if (std::isnan(volume))
        return;
    volume_.store(float(std::clamp(volume, 0.0, 1.0)), std::memory_order_relaxed);
}

bool PortAudioAlarmPlayer::render(float* out, unsigned long frames)
{
    // With a sound of 1000 frames and blocks of 512, the first call copies 512 and returns true;
    // the second copies 488, fills 24 with silence and returns false. Sample indices are doubled
    // because frames are interleaved stereo.
    const std::int64_t count = std::min(std::int64_t(frames), sound_.frames() - position_);
    const float gain = volume_.load(std::memory_order_relaxed);
    const float* in = sound_.samples.data() + 2 * position_;
    for (std::int64_t i = 0; i < 2 * count; ++i)
        out[i] = in[i] * gain;
    std::fill(out + 2 * count, out + 2 * frames, 0.0f);
    position_ += count;
    return position_ < sound_.frames();
}

void PortAudioAlarmPlayer::post_finished()
{
    // Nothing plays any more, so posting the notice (which allocates) costs no sound. A
    // stream that play() or stop() closes has its notice arrive with an old generation.
    const int generation = generation_;
    QMetaObject::invokeMethod(
        &notices_,
        [this, generation] {
            // After a plain stop() the generation still matches, but stream_ is null by then and
            // _close() does nothing.
            if (generation == generation_)
                _close();
        },
        Qt::QueuedConnection);
}

std::unique_ptr<AlarmPlayer> make_alarm_player()
{
    return std::make_unique<PortAudioAlarmPlayer>(load_alarm_sound(alarm_sound_path()));
}

} // namespace korvane
