#include "ui/application/main_windows.h"

#include "core/preferences.h"
#include "ui/practice/practice_window.h"

#include <QPointer>
#include <QTimer>

namespace korvane {

MainWindows::MainWindows(Store& store, WindowManager& window_manager, StartupSteps steps)
    : store_(store)
    , steps_(std::move(steps))
{
    if (prefs::read(prefs::MINIMIZE_ON_LAUNCH) && steps_.minimize_other_windows)
        steps_.minimize_other_windows();
    practice_ = std::make_unique<PracticeWindow>(store_, window_manager);
}

MainWindows::~MainWindows() = default;

void MainWindows::show_first()
{
    // The library window, shown first for an empty library, joins here when it exists.
    practice_->show();
    if (steps_.show_accessibility_onboarding)
        steps_.show_accessibility_onboarding(practice_.get());
    if (steps_.check_for_updates) {
        QTimer::singleShot(steps_.update_check_delay, practice_.get(),
                           [this] { steps_.check_for_updates(practice_.get()); });
    }
}

} // namespace korvane
