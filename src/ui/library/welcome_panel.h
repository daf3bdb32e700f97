#pragma once

#include <QFrame>

class QPushButton;

namespace korvane {

// What the library window shows instead of its table while the library holds no file or link:
// a greeting, the three steps to a first practice session, and buttons for the first two moves.
class WelcomePanel : public QFrame {
    Q_OBJECT

public:
    explicit WelcomePanel(QWidget* parent = nullptr);

    QPushButton* add_files_button() const { return add_files_button_; }
    QPushButton* open_practice_button() const { return open_practice_button_; }

signals:
    void add_files_requested();
    void open_practice_requested();

private:
    QPushButton* add_files_button_ = nullptr;
    QPushButton* open_practice_button_ = nullptr;
};

} // namespace korvane
