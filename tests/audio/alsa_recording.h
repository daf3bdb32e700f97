#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <vector>

namespace korvane::test {

// Records what the program plays through a real PortAudio stream: alsa-lib's default PCM becomes
// the "file" plugin, which writes every frame that reaches the device to a raw file of
// interleaved stereo floats, over the "null" sink, so no sound card is needed. Make it in the
// test object's constructor, before anything initialises PortAudio: alsa-lib reads its
// configuration once per process.
//
// The null sink takes data as fast as it is written, so streams run far faster than real time.
class AlsaRecording {
public:
    static constexpr qint64 BYTES_PER_FRAME = 2 * sizeof(float);

    AlsaRecording()
        : path_(dir_.filePath(QStringLiteral("recording.raw")))
    {
        const QString config = dir_.filePath(QStringLiteral("asound.conf"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("pcm.recorder {\n"
                                      "    type file\n"
                                      "    slave.pcm \"sink\"\n"
                                      "    file \"%1\"\n"
                                      "    format \"raw\"\n"
                                      "}\n"
                                      "pcm.sink { type null }\n"
                                      "pcm.!default {\n"
                                      "    type plug\n"
                                      "    slave.pcm \"recorder\"\n"
                                      "}\n")
                           .arg(path_)
                           .toUtf8());
        }
        qputenv("ALSA_CONFIG_PATH", config.toLocal8Bit());
        qputenv("JACK_NO_START_SERVER", "1");
    }

    bool is_valid() const { return dir_.isValid(); }
    const QString& path() const { return path_; }
    qint64 frames() const { return QFileInfo(path_).size() / BYTES_PER_FRAME; }
    void clear() const { QFile::remove(path_); }

    std::vector<float> samples() const
    {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        std::vector<float> samples(std::size_t(bytes.size() / BYTES_PER_FRAME * 2));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
        return samples;
    }

    // File descriptors of this process open on the recording: one per open stream.
    int open_streams() const
    {
        const QString target = QFileInfo(path_).canonicalFilePath();
        int count = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System)) {
            if (fd.symLinkTarget() == target)
                ++count;
        }
        return count;
    }

    // Waits (at most 30 s) until the recording holds that many frames.
    bool wait_for_frames(qint64 frames) const
    {
        QDeadlineTimer deadline(30000);
        while (QFileInfo(path_).size() < frames * BYTES_PER_FRAME) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(1);
        }
        return true;
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

} // namespace korvane::test
