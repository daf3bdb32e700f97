#pragma once

#include "audio/alarm_player.h"
#include "audio/wav_file.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace korvane {

// Plays one sound, decoded and converted beforehand, through a stream of its own on PortAudio's
// default device (44100 Hz, stereo float), so it sounds wherever the metronome does. The stream
// opens on play() and closes once the sound has ended or stop() cut it off. GUI thread only.
class PortAudioAlarmPlayer final : public AlarmPlayer {
public:
    static constexpr unsigned long FRAMES_PER_BUFFER = 512;

    explicit PortAudioAlarmPlayer(StereoSound sound);
    ~PortAudioAlarmPlayer() override;
    PortAudioAlarmPlayer(const PortAudioAlarmPlayer&) = delete;
    PortAudioAlarmPlayer& operator=(const PortAudioAlarmPlayer&) = delete;

    // An output that cannot be opened is logged; the alarm then stays silent.
    void play() override;
    void stop() override;
    // Clamps to 0..1; ignores NaN.
    void set_volume(double volume) override;

    // Whether a stream is open: from play() until the sound has ended or stop().
    bool is_open() const { return stream_ != nullptr; }

private:
    friend struct AlarmStreamCallbacks;

    // Audio thread: fills one block, and says whether the sound goes on after it.
    bool render(float* out, unsigned long frames);
    // Audio thread, once a stream has stopped: asks the GUI thread to close it.
    void post_finished();
    void _close();

    const StereoSound sound_;
    void* stream_ = nullptr; // PaStream
    // Owned by the audio thread while a stream runs; reset before each start.
    std::int64_t position_ = 0;
    std::atomic<float> volume_{1.0f};
    // Counts the streams, so that a late notice of an ended stream cannot close its successor.
    int generation_ = 0;
    // Receives those notices on the GUI thread; its destruction drops any still queued.
    QObject notices_;
};

// The player of the program's alarm sound (alarm_sound.h).
std::unique_ptr<AlarmPlayer> make_alarm_player();

} // namespace korvane
