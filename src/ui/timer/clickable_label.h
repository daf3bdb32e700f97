#pragma once

#include <QLabel>

// A label that answers a left-button press like a link: a pointing hand and an underline while
// the mouse is over it.
namespace korvane {

class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(const QString& text = QString(), QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void set_underlined(bool underlined);
};

} // namespace korvane
