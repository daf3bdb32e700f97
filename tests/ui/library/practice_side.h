#pragma once

#include "audio/fake_audio_output.h"
#include "practice/practice_session.h"
#include "ui/practice/practice_window.h"
#include "window_management/window_manager_factory.h"

#include "support/simulated_system.h"
#include "support/simulated_ticks.h"
#include "support/simulated_time.h"

#include <QListWidget>

#include <memory>

namespace korvane::test {

// The practice side of the program for the library window's tests: a session on the given
// library, silent and on simulated time, and its practice window.
struct PracticeSide {
    FakeAudioOutput::State audio;
    SimulatedSystem system{Platform::Other};
    SimulatedClock clock;
    SimulatedWaiter waiter{clock};
    std::unique_ptr<WindowManager> window_manager = make_window_manager({system, clock, waiter});
    CountingAlarm alarm;
    std::unique_ptr<PracticeSession> session;
    std::unique_ptr<PracticeWindow> window;

    explicit PracticeSide(Store& store)
        : session(std::make_unique<PracticeSession>(store, *window_manager, services()))
        , window(std::make_unique<PracticeWindow>(*session))
    {
    }

    PracticeSessionServices services()
    {
        PracticeSessionServices made;
        made.clock = &clock;
        made.alarm = &alarm;
        made.metronome =
            std::make_unique<MetronomeEngine>(44100, 4, std::make_unique<FakeAudioOutput>(audio));
        return made;
    }

    // The playlists the practice window's sidebar lists, top to bottom.
    QStringList sidebar() const
    {
        QStringList names;
        for (int row = 0; row < window->playlists_list()->count(); ++row)
            names << window->playlists_list()->item(row)->text();
        return names;
    }
};

} // namespace korvane::test
