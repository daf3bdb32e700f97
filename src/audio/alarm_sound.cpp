#include "audio/alarm_sound.h"

#include "core/errors.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <numbers>

namespace korvane {

QString alarm_sound_path()
{
    const QDir program(QCoreApplication::applicationDirPath());
    const QString folders[] = {
        program.path(),
        program.filePath(QStringLiteral(KORVANE_INSTALLED_DATA_FROM_PROGRAM)),
        QStringLiteral(KORVANE_SOURCE_RESOURCES),
    };
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(QStringLiteral("alarm.wav")));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

StereoSound load_alarm_sound(const QString& path)
{
    if (path.isEmpty()) {
        logging::console_print(
            QStringLiteral("No alarm.wav found; the alarm plays a built-in chime."));
        return synthesized_chime();
    }
    try {
        return read_wav(path);
    } catch (const ValueError& error) {
        logging::console_print(error.message() +
                               QStringLiteral(" The alarm plays a built-in chime."));
        return synthesized_chime();
    }
}

StereoSound synthesized_chime()
{
    struct Note {
        double start; // seconds
        double frequency;
    };
    constexpr Note NOTES[] = {{0.0, 880.0}, {0.15, 1318.51}}; // A5, then the fifth above
    constexpr double LENGTH = 0.6;
    constexpr double DECAY = 0.18;   // seconds to fall by 1/e
    constexpr double ATTACK = 0.005; // a soft onset, so the note does not click
    constexpr double PEAK = 0.35;

    const auto frames = std::int64_t(LENGTH * WAV_OUTPUT_RATE);
    StereoSound sound{std::vector<float>(std::size_t(2 * frames))};
    for (std::int64_t f = 0; f < frames; ++f) {
        const double now = double(f) / WAV_OUTPUT_RATE;
        double value = 0.0;
        for (const Note& note : NOTES) {
            const double t = now - note.start;
            if (t < 0.0)
                continue;
            const double envelope = std::min(1.0, t / ATTACK) * std::exp(-t / DECAY);
            const double phase = 2.0 * std::numbers::pi * note.frequency * t;
            value += envelope * (std::sin(phase) + 0.2 * std::sin(2.0 * phase));
        }
        // The fade to the end keeps the last frame silent.
        const double fade = double(frames - 1 - f) / double(frames - 1);
        const auto sample = float(PEAK * value * fade);
        sound.samples[std::size_t(2 * f)] = sample;
        sound.samples[std::size_t(2 * f + 1)] = sample;
    }
    return sound;
}

} // namespace korvane
