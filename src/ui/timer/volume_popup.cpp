#include "ui/timer/volume_popup.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int SLIDER_MIN_WIDTH = 200;
const QPoint OFFSET_FROM_BUTTON{-80, 5};

} // namespace

VolumePopup::VolumePopup(QSlider& volume, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("VolumePopup"));
    setWindowTitle(QStringLiteral("Volume"));
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("#VolumePopup { border: 2px solid #3498DB; border-radius: 8px; "
                                 "background: #F8F9FA; }"));

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Metronome Volume"), this);
    title->setObjectName(QStringLiteral("PopupTitle"));
    title->setAccessibleName(QStringLiteral("Metronome Volume"));
    layout->addWidget(title);

    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, 100);
    slider->setMinimumWidth(SLIDER_MIN_WIDTH);
    slider->setValue(volume.value());
    slider->setAccessibleName(QStringLiteral("Metronome volume"));
    layout->addWidget(slider);

    auto* value = new QLabel(QStringLiteral("%1%").arg(volume.value()), this);
    value->setObjectName(QStringLiteral("PopupValue"));
    value->setAlignment(Qt::AlignCenter);
    value->setAccessibleName(QStringLiteral("Volume percent"));
    layout->addWidget(value);

    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setAccessibleName(QStringLiteral("Done"));
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(done);

    connect(slider, &QSlider::valueChanged, this,
            [value, target = QPointer<QSlider>(&volume)](int percent) {
                value->setText(QStringLiteral("%1%").arg(percent));
                if (target)
                    target->setValue(percent);
            });
}

void VolumePopup::show_below(const QWidget& button)
{
    move(button.mapToGlobal(QPoint(0, button.height())) + OFFSET_FROM_BUTTON);
    show();
}

} // namespace korvane
