#pragma once

#include "audio/wav_file.h"

#include <QString>

// Which sound the countdown alarm plays.
namespace korvane {

// "alarm.wav" in the first of the program's resource folders that has one: the executable's
// folder, the installed data folder, the source tree's resources (for a build tree). Empty when
// none has it.
QString alarm_sound_path();

// The sound at `path`; when there is none or it cannot be read, a built-in chime, with one
// console line saying why.
StereoSound load_alarm_sound(const QString& path);

// A soft two-note chime of about 0.6 s.
StereoSound synthesized_chime();

} // namespace korvane
