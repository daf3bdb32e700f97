/*
 * Checks how WAV bytes become stereo float samples, which sound is used when an alarm file can't
 * be read, and what a player sends to the device. The helpers act as a small WAV encoder: one
 * FormatSpec shapes both the format chunk and the data chunk, riff joins them, and decode_wav must
 * give back the interleaved input. The playback tests play a sound without repeated frames and let
 * compare_recording line up the recorded file with it. They share one recording, which is removed
 * after each test so that none reads another's frames.
 */
#include "alsa_recording.h"
#include "audio/alarm_sound.h"
#include "audio/audio_output.h"
#include "audio/portaudio_alarm_player.h"
#include "audio/wav_file.h"
#include "core/errors.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

// The reader is fed files built here byte by byte. The player runs a real PortAudio stream into
// alsa-lib's "file" plugin (over the "null" sink, so no sound card is needed), which records
// every frame that reaches the device; the null sink takes data far faster than real time.

namespace {

// Format tags for the first field of a "fmt " chunk. With EXTENSIBLE there, the tag that counts
// stands in the sub-format field further on.
constexpr std::uint16_t PCM = 1;
constexpr std::uint16_t FLOAT = 3;
constexpr std::uint16_t EXTENSIBLE = 0xFFFE;

// Exact in every format: multiples of 1/8 in [-1, 1).
const QList<float> LEFT = {0.0f, 0.5f, -0.5f, -1.0f, 0.25f, -0.75f, 0.875f};
// Must be as long as LEFT, because data_chunk and interleaved take the frame count from the left
// list alone. Seven frames also make the 8-bit mono data seven bytes long, an odd size that needs
// padding.
const QList<float> RIGHT = {0.75f, -0.25f, 0.125f, 0.0f, -1.0f, 0.5f, -0.125f};

// Writes the lowest bytes of the value, least significant first, whatever the byte order of the
// host: le(44100, 4) gives 44 AC 00 00. Higher bytes are dropped, which encode relies on for
// negative samples. At most 4 bytes, since a shift by 32 or more is undefined.
QByteArray le(std::uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i) & 0xFF));
    return out;
}

// The size field counts the body without its padding byte: a body of "xyz" is stored with size 3
// but takes 8 + 3 + 1 = 12 bytes. The id must have four characters, hence the space in "fmt ".
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray out = QByteArray(id, 4) + le(std::uint32_t(body.size()), 4) + body;
    if (body.size() % 2)
        out.append('\0');
    return out;
}

// The RIFF size covers "WAVE" and the chunks, but not the eight bytes in front of them. Chunks
// keep the order given, which the tests on chunk order depend on.
QByteArray riff(const QList<QByteArray>& chunks)
{
    QByteArray body = "WAVE";
    for (const QByteArray& c : chunks)
        body += c;
    return "RIFF" + le(std::uint32_t(body.size()), 4) + body;
}

// The defaults describe plain 16-bit stereo, so fmt_chunk({}) and data_chunk({}, ...) agree with
// each other. The rows fill the fields by position, so reordering them would change the meaning of
// each row.
struct FormatSpec {
    std::uint16_t tag = PCM;
    int channels = 2;
    int rate = 44100;
    int bits = 16;
    int block_align = -1;         // derived unless given
    std::uint16_t sub_format = 0; // an extensible chunk when set
};

QByteArray fmt_chunk(const FormatSpec& layout)
{
    // A given alignment, even 0, is written as it stands, so that a row can contradict the other
    // fields. Otherwise it is derived: 2 channels of 24 bits give 6 bytes per frame.
    const int align =
        layout.block_align >= 0 ? layout.block_align : layout.channels * layout.bits / 8;
    QByteArray body = le(layout.sub_format ? EXTENSIBLE : layout.tag, 2) + le(layout.channels, 2) +
                      le(layout.rate, 4) + le(layout.rate * align, 4) + le(align, 2) +
                      le(layout.bits, 2);
    if (layout.sub_format) {
        // The 22 bytes announced here are the valid bits (2), a channel mask with one bit per
        // channel (4) and the sub-format identifier (16), whose first two bytes carry the tag. The
        // body grows from 16 to 40 bytes.
        body += le(22, 2) + le(layout.bits, 2) + le(layout.channels == 2 ? 3 : 4, 4);
        body += le(layout.sub_format, 2) + QByteArray::fromHex("000000001000800000aa00389b71");
    }
    return chunk("fmt ", body);
}

// Gives one sample as it lies in the file. Integers are scaled by 2^(bits - 1), so 0.5 becomes
// 16384 at 16 bits; a value of 1.0 would not fit, which is why the inputs stay below it. For FLOAT
// the bit count is ignored and four bytes are written.
QByteArray encode(float value, std::uint16_t tag, int bits)
{
    if (tag == FLOAT) {
        std::uint32_t raw;
        std::memcpy(&raw, &value, 4);
        return le(raw, 4);
    }
    const auto scaled = std::int64_t(std::ldexp(double(value), bits - 1));
    // 8-bit WAV samples are unsigned with silence at 128: -1.0 becomes 0 and 0.5 becomes 64 + 128
    // = 192.
    if (bits == 8)
        return le(std::uint32_t(scaled + 128), 1);
    // The cast wraps negative values to two's complement and le keeps the low bytes: -0.5 at 24
    // bits is -4194304, stored as 00 00 C0.
    return le(std::uint32_t(scaled), bits / 8);
}

// With any channel count other than 2 only the left list is written. An extensible layout is
// encoded by its sub-format, since its own tag never reaches the file.
QByteArray data_chunk(const FormatSpec& layout, const QList<float>& left, const QList<float>& right)
{
    const std::uint16_t tag = layout.sub_format ? layout.sub_format : layout.tag;
    QByteArray body;
    for (qsizetype f = 0; f < left.size(); ++f) {
        body += encode(left[f], tag, layout.bits);
        if (layout.channels == 2)
            body += encode(right[f], tag, layout.bits);
    }
    return chunk("data", body);
}

// Also serves for mono files, by passing the same list twice: a mono sample is expected in both
// output channels.
QList<float> interleaved(const QList<float>& left, const QList<float>& right)
{
    QList<float> out;
    for (qsizetype f = 0; f < left.size(); ++f)
        out << left[f] << right[f];
    return out;
}

QList<float> as_list(const StereoSound& sound)
{
    return QList<float>(sound.samples.begin(), sound.samples.end());
}

// 72 bytes in all: 12 of RIFF header, 24 of format chunk and 36 of data chunk. The tests of cut
// files shorten or extend it.
QByteArray stereo_16bit()
{
    return riff({fmt_chunk({}), data_chunk({}, LEFT, RIGHT)});
}

// How a recording lines up with a sound that begins on a sounding frame.
struct Playback {
    std::int64_t matched_frames = -1; // of the sound, from its start; -1 when nothing sounded
    bool silent_after = false;        // whether everything after those frames is silence
};

// Skips leading silence, then counts frames that equal the sound exactly in both channels, up to
// the first difference. The sound must begin on a non-zero frame, or its own start would be
// skipped as silence.
Playback compare_recording(const std::vector<float>& recording, const StereoSound& sound)
{
    const auto frames = std::int64_t(recording.size() / 2);
    std::int64_t start = 0;
    while (start < frames && recording[2 * start] == 0.0f && recording[2 * start + 1] == 0.0f)
        ++start;
    Playback result;
    if (start == frames)
        return result;
    std::int64_t f = 0;
    while (f < sound.frames() && start + f < frames &&
           recording[2 * (start + f)] == sound.samples[2 * f] &&
           recording[2 * (start + f) + 1] == sound.samples[2 * f + 1])
        ++f;
    result.matched_frames = f;
    // Starts at the first frame that did not match, so a slip or a repeat leaves sound in this
    // range and gives false. An empty range counts as silent.
    result.silent_after = std::all_of(recording.begin() + 2 * (start + f), recording.end(),
                                      [](float sample) { return sample == 0.0f; });
    return result;
}

// A sound that never repeats a frame and never falls silent, so that any slip shows.
StereoSound distinct_sound(std::int64_t frames)
{
    StereoSound sound{std::vector<float>(std::size_t(2 * frames))};
    for (std::int64_t f = 0; f < frames; ++f) {
        // The left channel climbs from 0.1 towards 0.9 over the whole sound, so neighbouring
        // samples of a long sound hardly differ. The right one repeats every 997 frames but moves
        // in larger steps, which makes short slips plain. Both stay inside [-1, 1] and away from
        // zero.
        sound.samples[2 * f] = 0.1f + 0.8f * float(f) / float(frames);
        sound.samples[2 * f + 1] = -0.05f - 0.9f * float(f % 997) / 997.0f;
    }
    return sound;
}

} // namespace

// Qt Test runs initTestCase once at the start and cleanup after each test and each data row. A
// slot ending in _data fills the table for the slot of the same name.
class TestAlarmPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void decodesEverySampleFormat_data();
    void decodesEverySampleFormat();
    void findsTheSoundAmongOtherChunks_data();
    void findsTheSoundAmongOtherChunks();
    void resamplesLinearly_data();
    void resamplesLinearly();
    void refusesWhatItCannotPlay_data();
    void refusesWhatItCannotPlay();

    void theShippedAlarmIsFoundAndPlayable();
    void aMissingOrBrokenFileGivesTheChime_data();
    void aMissingOrBrokenFileGivesTheChime();

    void playsTheSoundOnceThenClosesTheStream_data();
    void playsTheSoundOnceThenClosesTheStream();
    void playingAgainRestartsFromTheBeginning();
    void stopSilencesAtOnce();

private:
    // Made with the test object, before anything initialises PortAudio.
    AlsaRecording recording_;
};

// When a check fails here, Qt Test runs none of the tests, so they can count on a writable
// recording and a working PortAudio.
void TestAlarmPlayer::initTestCase()
{
    QVERIFY(recording_.is_valid());
    QVERIFY(portaudio_available());
}

// Without this, wait_for_frames in the next test could be satisfied by frames that are already in
// the file.
void TestAlarmPlayer::cleanup()
{
    recording_.clear();
}

void TestAlarmPlayer::decodesEverySampleFormat_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<float>>("expected");

    const QList<float> mono = interleaved(LEFT, LEFT);
    const QList<float> stereo = interleaved(LEFT, RIGHT);
    const auto row = [&](const char* name, const FormatSpec& layout) {
        QTest::newRow(name) << riff({fmt_chunk(layout), data_chunk(layout, LEFT, RIGHT)})
                            << (layout.channels == 2 ? stereo : mono);
    };
    row("8-bit mono", {PCM, 1, 44100, 8});
    row("8-bit stereo", {PCM, 2, 44100, 8});
    row("16-bit mono", {PCM, 1, 44100, 16});
    row("16-bit stereo", {PCM, 2, 44100, 16});
    row("24-bit mono", {PCM, 1, 44100, 24});
    row("24-bit stereo", {PCM, 2, 44100, 24});
    row("32-bit integer stereo", {PCM, 2, 44100, 32});
    row("32-bit float mono", {FLOAT, 1, 44100, 32});
    row("32-bit float stereo", {FLOAT, 2, 44100, 32});
    // The last field makes the header extensible: the first tag is not written, and the decoder
    // has to find the format in the sub-format field.
    row("extensible 24-bit stereo", {PCM, 2, 44100, 24, -1, PCM});
    row("extensible float mono", {PCM, 1, 44100, 32, -1, FLOAT});
}

void TestAlarmPlayer::decodesEverySampleFormat()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<float>, expected);
    QCOMPARE(as_list(decode_wav(file, QStringLiteral("test.wav"))), expected);
}

void TestAlarmPlayer::findsTheSoundAmongOtherChunks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<float>>("expected");

    const QByteArray fmt = fmt_chunk({});
    const QByteArray data = data_chunk({}, LEFT, RIGHT);
    const QByteArray list = chunk("LIST", "INFOISFT\x05\0\0\0abcd\0");
    const QByteArray odd = chunk("junk", "xyz"); // padded to an even size
    const QList<float> stereo = interleaved(LEFT, RIGHT);
    QTest::newRow("list before the format") << riff({list, fmt, data}) << stereo;
    QTest::newRow("list between format and data") << riff({fmt, list, data}) << stereo;
    QTest::newRow("odd-sized chunk before the data") << riff({fmt, odd, data}) << stereo;
    // The samples can't be interpreted until the format is known, so the decoder has to look
    // beyond the data chunk first.
    QTest::newRow("data before the format") << riff({data, odd, fmt}) << stereo;
    QTest::newRow("chunks after the data") << riff({fmt, data, list, odd}) << stereo;

    // An odd number of 8-bit mono frames: the data's padding byte must be skipped too.
    const FormatSpec bytes{PCM, 1, 44100, 8};
    const QList<float> three = LEFT.first(3);
    QTest::newRow("odd-sized data before a list")
        << riff({fmt_chunk(bytes), data_chunk(bytes, three, three), list})
        << interleaved(three, three);
}

void TestAlarmPlayer::findsTheSoundAmongOtherChunks()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<float>, expected);
    QCOMPARE(as_list(decode_wav(file, QStringLiteral("test.wav"))), expected);
}

void TestAlarmPlayer::resamplesLinearly_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("8000 Hz") << 8000;
    QTest::newRow("22050 Hz") << 22050;
    QTest::newRow("44100 Hz") << 44100;
    QTest::newRow("48000 Hz") << 48000;
    QTest::newRow("96000 Hz") << 96000;
}

void TestAlarmPlayer::resamplesLinearly()
{
    QFETCH(int, rate);
    // Half a second of a falling ramp on the left and a rising one on the right: linear
    // interpolation reproduces a ramp wherever it samples it.
    const int frames = rate / 2;
    QList<float> left;
    QList<float> right;
    // Runs from -0.45 at frame 0 to 0.45 at the last frame. It takes a fractional frame so that it
    // also gives the value expected between two input frames.
    const auto ramp = [frames](double frame) {
        return 0.9 * frame / (frames - 1) - 0.45;
    };
    for (int f = 0; f < frames; ++f) {
        left << float(-ramp(f));
        right << float(ramp(f));
    }
    const FormatSpec layout{FLOAT, 2, rate, 32};
    const StereoSound sound =
        decode_wav(riff({fmt_chunk(layout), data_chunk(layout, left, right)}), "ramp.wav");

    // The output spans the input: its last frame lies within one output step of the input's.
    const double step = double(rate) / WAV_OUTPUT_RATE;
    const double last = double(sound.frames() - 1) * step;
    // The last output frame must not lie beyond the last input frame, and one more step would have
    // to pass it. Together these fix the frame count exactly, so a lost or an extra frame fails.
    QVERIFY2(last <= frames - 1 && last + step > frames - 1,
             qPrintable(QString::number(sound.frames())));
    for (std::int64_t f = 0; f < sound.frames(); ++f) {
        const double expected = ramp(double(f) * step);
        // The left channel carries the negated ramp, so its sum with the expected value must
        // vanish. Opposite signs also reveal swapped channels. The tolerance leaves room for float
        // rounding.
        QVERIFY2(std::abs(sound.samples[2 * f] + expected) < 1e-5 &&
                     std::abs(sound.samples[2 * f + 1] - expected) < 1e-5,
                 qPrintable(QStringLiteral("frame %1").arg(f)));
    }
}

void TestAlarmPlayer::refusesWhatItCannotPlay_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    const QByteArray fmt = fmt_chunk({});
    const QByteArray data = data_chunk({}, LEFT, RIGHT);
    // The data stays 16-bit stereo whatever the layout says, so the refusal must come from the
    // format chunk.
    const auto with_format = [&](const FormatSpec& layout) {
        return riff({fmt_chunk(layout), data});
    };
    const QByteArray whole = stereo_16bit();

    QTest::newRow("empty") << QByteArray() << "not a RIFF/WAVE file";
    QTest::newRow("not RIFF") << QByteArray("ID3\x04\0\0\0\0\0\0\0\0WAVE", 16)
                              << "not a RIFF/WAVE file";
    QTest::newRow("RIFF but not WAVE") << "RIFF" + le(4, 4) + "AVI "
                                       << "not a RIFF/WAVE file";
    QTest::newRow("no format chunk") << riff({data}) << "no format chunk";
    QTest::newRow("no data chunk") << riff({fmt}) << "no data chunk";
    QTest::newRow("no sound") << riff({fmt, chunk("data", {})}) << "holds no sound";
    // mid(8, ...) skips the chunk header. 14 bytes is two short of the 16 in a plain format body;
    // the 24 in the next row end just before the sub-format of a 40-byte one.
    QTest::newRow("short format chunk")
        << riff({chunk("fmt ", fmt.mid(8, 14)), data}) << "format chunk is too short";
    QTest::newRow("short extensible format chunk")
        << riff({chunk("fmt ", fmt_chunk({PCM, 2, 44100, 16, -1, PCM}).mid(8, 24)), data})
        << "extensible format chunk is too short";
    QTest::newRow("ADPCM") << with_format({2, 2, 44100, 4}) << "format 2 is compressed";
    QTest::newRow("extensible ADPCM")
        << with_format({PCM, 2, 44100, 16, -1, 2}) << "format 2 is compressed";
    QTest::newRow("three channels") << with_format({PCM, 3, 44100, 16}) << "3 channels";
    QTest::newRow("no channels") << with_format({PCM, 0, 44100, 16}) << "0 channels";
    // The alignment is given as 4, two bytes per sample; the derived one would be 2 * 12 / 8 = 3.
    QTest::newRow("12-bit integer")
        << with_format({PCM, 2, 44100, 12, 4}) << "12-bit integer samples";
    QTest::newRow("64-bit float") << with_format({FLOAT, 2, 44100, 64}) << "64-bit float samples";
    QTest::newRow("block alignment") << with_format({PCM, 2, 44100, 16, 2}) << "block alignment 2";
    QTest::newRow("no sample rate") << with_format({PCM, 2, 0, 16}) << "sample rate 0 Hz";
    // The data chunk still announces 28 bytes, but only 25 are left.
    QTest::newRow("data cut short")
        << whole.left(whole.size() - 3) << "\"data\" chunk is cut short";
    // Keeps the 12-byte RIFF header and all but the last four bytes of the format chunk.
    QTest::newRow("format cut short")
        << whole.left(12 + fmt.size() - 4) << "\"fmt \" chunk is cut short";
    QTest::newRow("torn chunk header") << whole + "LIS"
                                       << "ends inside a chunk header";
}

// Only a ValueError that names both the file and the reason passes. The path is mere text for the
// message, as the bytes come from memory.
void TestAlarmPlayer::refusesWhatItCannotPlay()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    try {
        decode_wav(file, QStringLiteral("/sounds/bell.wav"));
        QFAIL("decoded");
    } catch (const ValueError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("\"/sounds/bell.wav\"")) &&
                     error.message().contains(reason),
                 qPrintable(error.message()));
    }
}

void TestAlarmPlayer::theShippedAlarmIsFoundAndPlayable()
{
    // The test runs from the build tree, whose program folder has no sound of its own.
    const QString path = alarm_sound_path();
    QVERIFY2(path.endsWith(QStringLiteral("/resources/alarm.wav")), qPrintable(path));

    const StereoSound sound = read_wav(path);
    // Longer than one second and shorter than two, counted at the output rate.
    QVERIFY(sound.frames() > WAV_OUTPUT_RATE && sound.frames() < 2 * WAV_OUTPUT_RATE);
    float peak = 0.0f;
    for (float sample : sound.samples)
        peak = std::max(peak, std::abs(sample));
    QVERIFY2(peak > 0.35f && peak < 0.7f, qPrintable(QString::number(peak)));
    // Neither end clicks.
    QVERIFY(std::abs(sound.samples.front()) < 0.01f && std::abs(sound.samples.back()) < 0.01f);
}

void TestAlarmPlayer::aMissingOrBrokenFileGivesTheChime_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("line");
    QTest::newRow("no file found") << QString() << "No alarm.wav found";
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/alarm.wav")
                                  << "Cannot play \"/nonexistent/alarm.wav\"";
    // The test program itself exists but is no WAV file, so this row reaches the decoder, unlike
    // the missing file above.
    QTest::newRow("not a sound") << QCoreApplication::applicationFilePath()
                                 << "not a RIFF/WAVE file";
}

void TestAlarmPlayer::aMissingOrBrokenFileGivesTheChime()
{
    QFETCH(QString, path);
    QFETCH(QString, line);
    // Has to exist before the sound is loaded, or the message would not be captured.
    LogCapture log;
    const StereoSound sound = load_alarm_sound(path);
    QCOMPARE(as_list(sound), as_list(synthesized_chime()));
    // Two empty sounds would also compare equal, so the chime must be shown to hold something.
    QVERIFY(sound.frames() > 0);
    const QStringList lines = log.messages(QStringLiteral("print"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().contains(line), qPrintable(lines.front()));
}

void TestAlarmPlayer::playsTheSoundOnceThenClosesTheStream_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<float>("gain");
    QTest::newRow("full volume") << 1.0 << 1.0f;
    QTest::newRow("half volume") << 0.5 << 0.5f;
    // A volume above 1 is expected to play like full volume, without amplifying the samples.
    QTest::newRow("beyond full") << 3.0 << 1.0f;
}

void TestAlarmPlayer::playsTheSoundOnceThenClosesTheStream()
{
    QFETCH(double, volume);
    QFETCH(float, gain);
    StereoSound sound = distinct_sound(3 * WAV_OUTPUT_RATE / 2);
    PortAudioAlarmPlayer player(sound);
    player.set_volume(volume);
    // From here on the local sound is the expected recording. Gains of 1 and 0.5 scale these
    // floats without rounding, so the exact comparison holds.
    for (float& sample : sound.samples)
        sample *= gain; // what the device should receive
    player.play();
    QVERIFY(player.is_open());
    // The recording is read only after the stream has closed, when nothing more can be added to
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(!player.is_open(), 30000);
    QCOMPARE(recording_.open_streams(), 0);

    const Playback result = compare_recording(recording_.samples(), sound);
    // All frames matched, with silence after them, means the sound was played once: a second pass
    // would leave sound behind the matched part.
    QCOMPARE(result.matched_frames, sound.frames());
    QVERIFY(result.silent_after);
}

void TestAlarmPlayer::playingAgainRestartsFromTheBeginning()
{
    // Long enough to be still sounding when it is started again.
    const StereoSound sound = distinct_sound(120 * WAV_OUTPUT_RATE);
    PortAudioAlarmPlayer player(sound);
    player.play();
    QVERIFY(recording_.wait_for_frames(20000));
    // Makes sure the first playback had not reached the end of the sound; otherwise the second
    // call would not be a restart.
    QVERIFY(recording_.frames() < sound.frames());
    player.play();
    // One descriptor means that the first stream was closed when the second one opened, not left
    // running beside it.
    QCOMPARE(recording_.open_streams(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!player.is_open(), 60000);

    // The second stream rewrote the file from the start of the sound.
    const Playback result = compare_recording(recording_.samples(), sound);
    QCOMPARE(result.matched_frames, sound.frames());
    QVERIFY(result.silent_after);
}

void TestAlarmPlayer::stopSilencesAtOnce()
{
    const StereoSound sound = distinct_sound(120 * WAV_OUTPUT_RATE);
    // Held by pointer so that the end of the test can destroy the player while it is sounding.
    auto player = std::make_unique<PortAudioAlarmPlayer>(sound);
    player->play();
    QVERIFY(recording_.wait_for_frames(20000));
    player->stop();
    QVERIFY(!player->is_open());
    QCOMPARE(recording_.open_streams(), 0);

    // A start of the sound, then nothing: the file is closed, so nothing can follow.
    const Playback result = compare_recording(recording_.samples(), sound);
    // The file held at least 20000 frames, but silence before the sound is not counted as matched.
    // Allowing 8192 such frames leaves at least 11808 that must match.
    QVERIFY(result.matched_frames >= 20000 - 8192);
    // Fewer frames than the sound has proves that stop cut it short, not that it had simply
    // finished.
    QVERIFY2(result.matched_frames < sound.frames(),
             qPrintable(QString::number(result.matched_frames)));
    QVERIFY(result.silent_after);

    // A player that goes away while it sounds leaves no stream behind.
    player->play();
    QVERIFY(recording_.wait_for_frames(20000));
    player.reset();
    QCOMPARE(recording_.open_streams(), 0);
}

// The moc include below is needed because a class with Q_OBJECT is defined in a source file
// instead of a header.
KORVANE_TEST_MAIN(TestAlarmPlayer)
#include "tst_alarm_player.moc"
