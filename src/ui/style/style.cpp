#include "ui/style/style.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QVBoxLayout>

// The sheet's images live in this static library; a resource nobody refers to would be dropped
// by the linker.
static void init_style_resources()
{
    Q_INIT_RESOURCE(style);
}

namespace korvane {

void apply_app_style(QApplication& app)
{
    init_style_resources();
    if (QStyle* fusion = QStyleFactory::create("Fusion"))
        app.setStyle(fusion);
    app.setStyleSheet(app_style_sheet());
}

void set_style_property(QWidget* widget, const char* name, const QString& value)
{
    widget->setProperty(name, value);
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}

void apply_standard_margins(QLayout* layout, int margin, int spacing)
{
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
}

QWidget* build_dialog_header(const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(4);

    auto* title_label = new QLabel(title, header);
    title_label->setObjectName("HeaderTitle");
    layout->addWidget(title_label);

    if (!subtitle.isEmpty()) {
        auto* subtitle_label = new QLabel(subtitle, header);
        subtitle_label->setObjectName("HeaderSubtitle");
        subtitle_label->setWordWrap(true);
        layout->addWidget(subtitle_label);
    }
    return header;
}

QWidget* add_toolbar_spacer(QToolBar* toolbar)
{
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    return spacer;
}

void add_dialog_buttons(QDialog* dialog, QBoxLayout* layout, const QString& accept_text)
{
    auto* buttons = new QDialogButtonBox;
    QPushButton* accept = buttons->addButton(accept_text, QDialogButtonBox::AcceptRole);
    accept->setObjectName(QStringLiteral("DialogSaveButton"));
    QPushButton* cancel =
        buttons->addButton(QDialogButtonBox::tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("DialogCancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    accept->setDefault(true);
}

} // namespace korvane
