#include "ui/timer/notes_editor.h"

#include "core/database/store.h"
#include "ui/dialogs/message_boxes.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace korvane {

NotesTooltip notes_tooltip(const std::optional<QString>& notes)
{
    if (notes && !notes->isEmpty())
        return {*notes, 3000};
    return {QStringLiteral("No entry notes yet\nClick to add notes"), 2000};
}

void HoverButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    emit hovered();
}

NotesEditor::NotesEditor(Store& store, qint64 entry_id, const QString& item_name,
                         const std::optional<QString>& notes, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , store_(store)
    , entry_id_(entry_id)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Entry Notes - ") + item_name);
    setMinimumSize(400, 300);

    auto* layout = new QVBoxLayout(this);
    editor_ = new QPlainTextEdit(notes.value_or(QString()), this);
    editor_->setPlaceholderText(
        QStringLiteral("Notes for this playlist entry only (other playlists keep their own)…"));
    editor_->setAccessibleName(QStringLiteral("Entry notes"));
    layout->addWidget(editor_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("DialogCancelButton"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    auto* save_button = new QPushButton(QStringLiteral("Save"), this);
    save_button->setObjectName(QStringLiteral("DialogSaveButton"));
    save_button->setAccessibleName(QStringLiteral("Save notes"));
    connect(save_button, &QPushButton::clicked, this, &NotesEditor::save);
    buttons->addWidget(cancel);
    buttons->addWidget(save_button);
    layout->addLayout(buttons);
}

void NotesEditor::save()
{
    try {
        store_.update_playlist_item_notes(entry_id_, editor_->toPlainText());
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Saving Notes"),
                       QStringLiteral("The notes could not be saved:"),
                       QString::fromUtf8(error.what()));
        return;
    }
    close();
}

} // namespace korvane
