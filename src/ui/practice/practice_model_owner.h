#pragma once

#include <QString>

#include <optional>

namespace korvane {

// What the practice table's model needs from the window that owns it: the selected entry and the
// controls of the bottom row that an edit in the table carries over to.
class PracticeModelOwner {
public:
    virtual ~PracticeModelOwner() = default;

    // The id of the entry selected in the window, if any.
    virtual std::optional<qint64> current_entry_id() const = 0;

    // Puts minutes into the Duration control (1 to 120, clamped). When the control's value
    // changes, the control stores its own value for the selected entry.
    virtual void set_duration_control(int minutes) = 0;

    // Puts a tempo into the BPM control (40 to 208, clamped); it changes only the live metronome.
    virtual void set_bpm_control(int bpm) = 0;

    virtual void update_total_time() = 0;

    // A warning box over the window; returns when the user has closed it.
    virtual void show_warning(const QString& title, const QString& text) = 0;
};

} // namespace korvane
