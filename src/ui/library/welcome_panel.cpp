#include "ui/library/welcome_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int MAX_WIDTH = 520;
constexpr int STEP_NUMBER_SIZE = 32;
constexpr int STEP_BODY_WIDTH = 130;

QLabel* make_label(const QString& text, const char* object_name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* make_step(const QString& number, const QString& heading, const QString& body,
                   QWidget* parent)
{
    auto* step = new QWidget(parent);
    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    QLabel* number_label = make_label(number, "WelcomeStepNumber", step);
    number_label->setFixedSize(STEP_NUMBER_SIZE, STEP_NUMBER_SIZE);
    layout->addWidget(number_label, 0, Qt::AlignHCenter);
    layout->addWidget(make_label(heading, "WelcomeStepHeading", step));
    QLabel* body_label = make_label(body, "WelcomePanelSteps", step);
    body_label->setTextFormat(Qt::RichText);
    body_label->setWordWrap(true);
    body_label->setFixedWidth(STEP_BODY_WIDTH);
    layout->addWidget(body_label, 0, Qt::AlignHCenter);
    step->setAccessibleName(QStringLiteral("Step %1: %2").arg(number, heading));
    return step;
}

} // namespace

WelcomePanel::WelcomePanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("WelcomePanel"));
    setAccessibleName(QStringLiteral("Welcome"));
    setMaximumWidth(MAX_WIDTH);

    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(12);
    layout->setContentsMargins(24, 32, 24, 32);
    layout->addWidget(make_label(QStringLiteral("Welcome to Korvane"), "WelcomePanelTitle", this));
    QLabel* subtitle =
        make_label(QStringLiteral("Get started by adding your music files to the library."),
                   "WelcomePanelSubtitle", this);
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    layout->addSpacing(8);

    auto* steps = new QHBoxLayout;
    steps->setSpacing(0);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setAlignment(Qt::AlignCenter);
    steps->addWidget(make_step(QStringLiteral("1"), QStringLiteral("Add Files"),
                               QStringLiteral("Add your practice files: PDF, JPEG, Guitar Pro,"
                                              "<br>audio, video and online URLs.<br>Drag and drop "
                                              "or click <b>Add Files</b> above."),
                               this));
    steps->addWidget(make_label(QStringLiteral("\u2192"), "WelcomeStepArrow", this));
    steps->addWidget(
        make_step(QStringLiteral("2"), QStringLiteral("Build a Playlist"),
                  QStringLiteral("Create a playlist<br>and<br>drag your files into it."), this));
    steps->addWidget(make_label(QStringLiteral("\u2192"), "WelcomeStepArrow", this));
    steps->addWidget(make_step(QStringLiteral("3"), QStringLiteral("Start Practising"),
                               QStringLiteral("Open the <b>Practice</b> window to run<br>timed "
                                              "sessions<br>with the metronome."),
                               this));
    layout->addLayout(steps);
    layout->addSpacing(16);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->setAlignment(Qt::AlignCenter);
    add_files_button_ = new QPushButton(QStringLiteral("Add Files\u2026"), this);
    add_files_button_->setObjectName(QStringLiteral("NavButton"));
    add_files_button_->setAccessibleName(QStringLiteral("Add Files"));
    connect(add_files_button_, &QPushButton::clicked, this, &WelcomePanel::add_files_requested);
    buttons->addWidget(add_files_button_);
    open_practice_button_ = new QPushButton(QStringLiteral("Open Practice Window"), this);
    open_practice_button_->setObjectName(QStringLiteral("NavButton"));
    open_practice_button_->setAccessibleName(QStringLiteral("Open Practice Window"));
    connect(open_practice_button_, &QPushButton::clicked, this,
            &WelcomePanel::open_practice_requested);
    buttons->addWidget(open_practice_button_);
    layout->addLayout(buttons);
}

} // namespace korvane
