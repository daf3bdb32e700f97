#include "ui/dialogs/message_boxes.h"

#include <QMessageBox>

namespace korvane {

void show_error_box(QWidget* parent, const QString& title, const QString& sentence,
                    const QString& error)
{
    QMessageBox::critical(parent, title, sentence + u'\n' + error);
}

bool ask_yes_no(QWidget* parent, const QString& title, const QString& question, bool yes_by_default)
{
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No,
                                 yes_by_default ? QMessageBox::Yes : QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace korvane
