#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvane {

// Whether several files added at once become one collection.
class AddAsCollectionDialog {
public:
    // True only when the user answered Yes.
    static bool ask(int file_count, QWidget* parent);
};

// The name of a collection about to be made from files. Whether the name is free is for the
// store to say.
class CreateCollectionDialog : public QDialog {
    Q_OBJECT

public:
    explicit CreateCollectionDialog(int file_count, const QStringList& file_names = {},
                                    QWidget* parent = nullptr);

    // The trimmed name when accepted, otherwise an empty text.
    static QString ask(int file_count, const QStringList& file_names, QWidget* parent);

    QString get_name() const;

    QLineEdit* name_edit() const { return name_edit_; }
    QPlainTextEdit* file_list() const { return file_list_; }
    QPushButton* ok_button() const { return ok_button_; }

    // Return in the name field presses OK even while it is disabled on some styles.
    void accept() override;

private:
    QLineEdit* name_edit_ = nullptr;
    QPlainTextEdit* file_list_ = nullptr;
    QPushButton* ok_button_ = nullptr;
};

} // namespace korvane
