#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Short sounds read whole from RIFF/WAVE files, in the form the output streams play.
namespace korvane {

constexpr int WAV_OUTPUT_RATE = 44100;

// Interleaved stereo float frames at WAV_OUTPUT_RATE.
struct StereoSound {
    std::vector<float> samples;

    std::int64_t frames() const { return std::int64_t(samples.size() / 2); }
};

// Decodes uncompressed PCM (8-, 16-, 24- or 32-bit integer, 32-bit float; mono or stereo; plain
// or extensible format chunk) at any sample rate, resampled linearly to WAV_OUTPUT_RATE. Chunks
// other than "fmt " and "data" are skipped wherever they stand. Anything else, and a file whose
// data ends early, raises ValueError naming `name`.
StereoSound decode_wav(const QByteArray& bytes, const QString& name);

// decode_wav() of the file at `path`; an unreadable file raises ValueError as well.
StereoSound read_wav(const QString& path);

} // namespace korvane
