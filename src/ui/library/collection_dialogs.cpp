/*
 * Asks the two questions that come before several files become a collection: whether to group
 * them, and under which name. Each static ask() runs a modal dialog and hands back a plain value,
 * a bool from a message box or a trimmed text from a form. In the form, the enabled state of the
 * OK button is the one record of whether the name will do: every edit of the name field updates
 * it, and accept() checks it before closing.
 */
#include "ui/library/collection_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

bool AddAsCollectionDialog::ask(int file_count, QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Add as Collection?"));
    box.setText(QStringLiteral("Add these %1 files as a collection?").arg(file_count));
    box.setInformativeText(
        QStringLiteral("Collections group multiple files (PDF, video, audio) that open together "
                       "as a single practice unit.\n\nClick 'Yes' to create a collection, or "
                       "'No' to add files individually."));
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the window's close button count as No, since No is the only button of a rejecting
    // kind here.
    return box.exec() == QMessageBox::Yes;
}

CreateCollectionDialog::CreateCollectionDialog(int file_count, const QStringList& file_names,
                                               QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Create Collection"));
    setMinimumWidth(400);
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("Creating a collection with %1 file(s):").arg(file_count), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // Without names no list is built and file_list() stays null.
    if (!file_names.isEmpty()) {
        QStringList lines;
        for (const QString& name : file_names)
            lines << QStringLiteral("\u2022 ") + name;
        file_list_ = new QPlainTextEdit(lines.join(u'\n'), this);
        file_list_->setReadOnly(true);
        file_list_->setMaximumHeight(100);
        layout->addWidget(file_list_);
    }

    auto* name_row = new QHBoxLayout;
    auto* name_label = new QLabel(QStringLiteral("Collection Name:"), this);
    name_edit_ = new QLineEdit(this);
    name_edit_->setPlaceholderText(QStringLiteral("Enter collection name..."));
    name_label->setBuddy(name_edit_);
    name_row->addWidget(name_label);
    name_row->addWidget(name_edit_, 1);
    layout->addLayout(name_row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("DialogCancelButton"));
    // A focused auto-default button would answer Return itself, so this is switched off to leave
    // Return to OK.
    cancel->setAutoDefault(false);
    ok_button_ = new QPushButton(QStringLiteral("OK"), this);
    ok_button_->setObjectName(QStringLiteral("DialogSaveButton"));
    ok_button_->setDefault(true);
    // textChanged comes only with a later edit, so the state for the empty field is set by hand.
    ok_button_->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(ok_button_);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_button_, &QPushButton::clicked, this, &CreateCollectionDialog::accept);
    // Blanks alone leave OK disabled; " Set 1 " enables it and get_name() gives "Set 1".
    connect(name_edit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { ok_button_->setEnabled(!text.trimmed().isEmpty()); });
    name_edit_->setFocus();
}

QString CreateCollectionDialog::ask(int file_count, const QStringList& file_names, QWidget* parent)
{
    CreateCollectionDialog dialog(file_count, file_names, parent);
    // OK needs a name that is not blank, so an empty result can stand for a cancelled dialog.
    return dialog.exec() == QDialog::Accepted ? dialog.get_name() : QString();
}

QString CreateCollectionDialog::get_name() const
{
    return name_edit_->text().trimmed();
}

void CreateCollectionDialog::accept()
{
    if (ok_button_->isEnabled())
        QDialog::accept();
}

} // namespace korvane
