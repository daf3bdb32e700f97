#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>

#include <optional>

class QPlainTextEdit;

// The notes of one playlist entry, from the timer window: a tooltip that shows them and a small
// editor that stores them on the entry.
namespace korvane {

class Store;

struct NotesTooltip {
    QString text;
    int milliseconds = 0;
};

// The entry's notes, or an invitation to add some when there are none.
NotesTooltip notes_tooltip(const std::optional<QString>& notes);

// A button that says when the pointer comes over it.
class HoverButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

signals:
    void hovered();

protected:
    void enterEvent(QEnterEvent* event) override;
};

// Non-modal and on top of the compact timer; deletes itself when closed.
class NotesEditor : public QDialog {
    Q_OBJECT

public:
    NotesEditor(Store& store, qint64 entry_id, const QString& item_name,
                const std::optional<QString>& notes, QWidget* parent);

    QPlainTextEdit* editor() const { return editor_; }

    // Stores the whole text on the entry and closes; a failed write is reported and the editor
    // stays open with the text.
    void save();

private:
    Store& store_;
    qint64 entry_id_;
    QPlainTextEdit* editor_ = nullptr;
};

} // namespace korvane
