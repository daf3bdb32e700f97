#pragma once

#include <QDialog>
#include <QSet>
#include <QString>

class QComboBox;
class QLineEdit;

namespace korvane {

// Asks for a new tag: a preset not yet in use, or a name and icon of the user's own.
class AddTagDialog : public QDialog {
    Q_OBJECT

public:
    struct NewTag {
        QString name; // trimmed, lower case
        QString color;
        QString icon; // trimmed
    };

    // `active_names`: the names in the tag manager's table, in lower case.
    AddTagDialog(const QSet<QString>& active_names, QWidget* parent = nullptr);

    NewTag get_tag() const;

    QComboBox* preset_combo = nullptr;
    QLineEdit* name_edit = nullptr;
    QLineEdit* icon_edit = nullptr;

    void accept() override;

private:
    void _on_preset_chosen(int index);

    QSet<QString> active_names_;
    QString color_;
};

} // namespace korvane
