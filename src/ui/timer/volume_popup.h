#pragma once

#include <QFrame>

class QSlider;

namespace korvane {

// The compact timer's volume control: a frameless pop-up under the 🔊 button that drives the
// window's own volume slider, so each move applies and is stored at once. It closes on a click
// elsewhere or on Done, and deletes itself when closed.
class VolumePopup : public QFrame {
    Q_OBJECT

public:
    // Starts at `volume`'s value and moves it.
    explicit VolumePopup(QSlider& volume, QWidget* parent = nullptr);

    // Opens with its top-left corner 80 px left of and 5 px below the button's bottom-left one.
    void show_below(const QWidget& button);
};

} // namespace korvane
