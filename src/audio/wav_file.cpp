/*
 * Decodes a WAV file held in memory into interleaved stereo floats at WAV_OUTPUT_RATE.
 * decode_wav() walks the chunks, lets parse_format() validate the format, converts each sample to
 * a float with sample_at(), doubles mono into both channels and finally resamples. Input that
 * cannot be played is refused with a ValueError naming the file and the reason. The size checks
 * made during the chunk walk are what keep the later unchecked reads inside the buffer.
 */
#include "audio/wav_file.h"

#include "core/errors.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace korvane {

namespace {

ValueError refusal(const QString& name, const QString& reason)
{
    return ValueError(QStringLiteral("Cannot play \"%1\": %2.").arg(name, reason));
}

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_FLOAT = 3;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// Rates outside this range are not audio files anyone means to play.
constexpr std::uint32_t MIN_RATE = 1000;
constexpr std::uint32_t MAX_RATE = 384000;

struct Format {
    std::uint16_t tag = 0; // FORMAT_PCM or FORMAT_FLOAT once resolved
    int channels = 0;
    std::uint32_t rate = 0;
    int bytes_per_sample = 0;
};

// Reads little-endian values at byte offsets without checking bounds, so callers must check sizes
// first. It keeps references to the bytes and the name, which must outlive it.
class Reader {
public:
    Reader(const QByteArray& bytes, const QString& name)
        : bytes_(bytes)
        , name_(name)
    {
    }

    [[noreturn]] void refuse(const QString& reason) const { throw refusal(name_, reason); }

    std::uint32_t u32(qsizetype at) const
    {
        // The low half comes first: the bytes 44 AC 00 00 (hex) give 0x0000AC44, which is 44100.
        return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16;
    }

    std::uint16_t u16(qsizetype at) const { return std::uint16_t(byte(at) | byte(at + 1) << 8); }

    std::uint8_t byte(qsizetype at) const { return std::uint8_t(bytes_[at]); }

    bool tag_at(qsizetype at, const char* tag) const
    {
        return std::memcmp(bytes_.constData() + at, tag, 4) == 0;
    }

    qsizetype size() const { return bytes_.size(); }

private:
    const QByteArray& bytes_;
    const QString& name_;
};

// `at` is the start of the chunk body, and the caller has checked that `size` bytes follow it.
// What is returned is a combination that sample_at() can decode.
Format parse_format(const Reader& in, qsizetype at, std::uint32_t size)
{
    if (size < 16)
        in.refuse(QStringLiteral("its format chunk is too short"));
    Format format;
    format.tag = in.u16(at);
    format.channels = in.u16(at + 2);
    format.rate = in.u32(at + 4);
    const int block_align = in.u16(at + 12);
    const int bits = in.u16(at + 14);
    if (format.tag == FORMAT_EXTENSIBLE) {
        // The sub-format GUID begins with the plain format tag.
        if (size < 40)
            in.refuse(QStringLiteral("its extensible format chunk is too short"));
        // Replacing the tag here lets the checks below, and sample_at(), treat extensible files
        // like plain ones.
        format.tag = in.u16(at + 24);
    }
    if (format.tag != FORMAT_PCM && format.tag != FORMAT_FLOAT)
        in.refuse(QStringLiteral("format %1 is compressed; only PCM is supported").arg(format.tag));
    if (format.channels != 1 && format.channels != 2)
        in.refuse(
            QStringLiteral("%1 channels; only mono or stereo is supported").arg(format.channels));
    const bool supported_bits = format.tag == FORMAT_FLOAT
                                    ? bits == 32
                                    : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!supported_bits)
        in.refuse(QStringLiteral("%1-bit %2 samples are not supported")
                      .arg(bits)
                      .arg(format.tag == FORMAT_FLOAT ? QStringLiteral("float")
                                                      : QStringLiteral("integer")));
    format.bytes_per_sample = bits / 8;
    // decode_wav() steps through the data by channels times bytes per sample, so a file with
    // another spacing would be read out of step. For 16-bit stereo the alignment must be 2 * 2 =
    // 4.
    if (block_align != format.channels * format.bytes_per_sample)
        in.refuse(
            QStringLiteral("its block alignment %1 does not match its samples").arg(block_align));
    if (format.rate < MIN_RATE || format.rate > MAX_RATE)
        in.refuse(QStringLiteral("sample rate %1 Hz is not supported").arg(format.rate));
    return format;
}

// Returns a value in -1..1. The integer formats are divided by the size of their most negative
// value, so 16-bit -32768 becomes exactly -1 and 32767 stays just below 1.
float sample_at(const Reader& in, qsizetype at, const Format& format)
{
    if (format.tag == FORMAT_FLOAT) {
        const std::uint32_t bits = in.u32(at);
        float value;
        // Copying the bits reinterprets them as a float without breaking the aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaN become silence, as NaN would pass through the clamp unchanged.
        return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    }
    switch (format.bytes_per_sample) {
    case 1:
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
        // gives about 0.992.
        return float(int(in.byte(at)) - 128) / 128.0f;
    case 2:
        return float(std::int16_t(in.u16(at))) / 32768.0f;
    case 3: {
        // The three bytes go into the top of a 32-bit word and are shifted back down, which
        // extends the sign. The bytes 00 00 80 (hex) form 0x80000000, become -8388608 after the
        // shift and end as -1.
        const std::int32_t value =
            std::int32_t(std::uint32_t(in.u16(at)) << 8 | std::uint32_t(in.byte(at + 2)) << 24) >>
            8;
        return float(value) / 8388608.0f;
    }
    default:
        return float(double(std::int32_t(in.u32(at))) / 2147483648.0);
    }
}

// Linear interpolation between neighbouring frames; the last frame lands on the last input frame.
std::vector<float> resample(const std::vector<float>& stereo, std::uint32_t rate)
{
    if (rate == std::uint32_t(WAV_OUTPUT_RATE))
        return stereo;
    const std::int64_t in_frames = std::int64_t(stereo.size() / 2);
    // Input frames per output frame. From 22050 Hz to 44100 Hz the step is 0.5, so 3 input frames
    // give int(2 / 0.5) + 1 = 5 output frames, at positions 0, 0.5, 1, 1.5 and 2. The input must
    // hold at least one frame, which decode_wav() ensures.
    const double step = double(rate) / WAV_OUTPUT_RATE;
    const std::int64_t out_frames = std::int64_t(double(in_frames - 1) / step) + 1;
    std::vector<float> out(std::size_t(out_frames * 2));
    for (std::int64_t f = 0; f < out_frames; ++f) {
        const double position = double(f) * step;
        // Both neighbours are limited to the last input frame; at position 2 in the example, left
        // and right are both frame 2.
        const std::int64_t left = std::min(std::int64_t(position), in_frames - 1);
        const std::int64_t right = std::min(left + 1, in_frames - 1);
        const float weight = float(position - double(left));
        for (int c = 0; c < 2; ++c) {
            const float a = stereo[std::size_t(2 * left + c)];
            const float b = stereo[std::size_t(2 * right + c)];
            out[std::size_t(2 * f + c)] = a + (b - a) * weight;
        }
    }
    return out;
}

} // namespace

StereoSound decode_wav(const QByteArray& bytes, const QString& name)
{
    const Reader in(bytes, name);
    if (in.size() < 12 || !in.tag_at(0, "RIFF") || !in.tag_at(8, "WAVE"))
        in.refuse(QStringLiteral("it is not a RIFF/WAVE file"));

    // Both are only noted during the walk and the samples are converted after it, so the chunks
    // may come in either order. If a kind of chunk is repeated, the last one counts.
    std::optional<Format> format;
    std::optional<std::pair<qsizetype, std::uint32_t>> data; // offset, size
    for (qsizetype at = 12; at < in.size();) {
        if (in.size() - at < 8)
            in.refuse(QStringLiteral("it ends inside a chunk header"));
        const std::uint32_t size = in.u32(at + 4);
        const qsizetype body = at + 8;
        // Compared in 64 bits, so a huge size field cannot wrap around. Passing this check means
        // that the whole chunk body lies inside the buffer.
        if (std::uint64_t(in.size() - body) < size)
            in.refuse(QStringLiteral("its \"%1\" chunk is cut short")
                          .arg(QString::fromLatin1(bytes.mid(at, 4))));
        if (in.tag_at(at, "fmt "))
            format = parse_format(in, body, size);
        else if (in.tag_at(at, "data"))
            data = {body, size};
        // A chunk of 5 bytes is followed by one pad byte, so the walk moves on by 6. If the last
        // chunk lacks its pad byte, `at` ends one past the size and the loop simply stops.
        at = body + qsizetype(size) + (size & 1); // chunks are padded to even sizes
    }
    if (!format)
        in.refuse(QStringLiteral("it has no format chunk"));
    if (!data)
        in.refuse(QStringLiteral("it has no data chunk"));

    const int frame_bytes = format->channels * format->bytes_per_sample;
    // The division drops an incomplete last frame: 10 bytes of 4-byte frames count as 2.
    const std::int64_t frames = data->second / frame_bytes;
    if (frames == 0)
        in.refuse(QStringLiteral("it holds no sound"));
    std::vector<float> stereo(std::size_t(frames * 2));
    for (std::int64_t f = 0; f < frames; ++f) {
        const qsizetype at = data->first + qsizetype(f * frame_bytes);
        const float left = sample_at(in, at, *format);
        const float right =
            format->channels == 2 ? sample_at(in, at + format->bytes_per_sample, *format) : left;
        stereo[std::size_t(2 * f)] = left;
        stereo[std::size_t(2 * f + 1)] = right;
    }
    return {resample(stereo, format->rate)};
}

// A file that cannot be opened raises the same kind of error as one that cannot be decoded, so
// callers have one case to handle. The path serves as the name in the message.
StereoSound read_wav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw refusal(path, file.errorString());
    return decode_wav(file.readAll(), path);
}

} // namespace korvane
