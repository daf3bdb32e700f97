#pragma once

#include <QDialog>
#include <QString>

#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {

// A name for a web link, from its address: the last path segment without its extension, with
// dashes and underscores as spaces, percent-escapes decoded and every word capitalised; without
// a path, the first label of the host name. Empty when there is nothing to go on.
QString _suggest_name_from_url(const QString& url);

// Whether the text, trimmed, is an address the library accepts as a web link.
bool is_acceptable_link(const QString& text);

// The name for a web link dropped on the library, pre-filled with the suggestion for it.
class AddUrlDialog : public QDialog {
    Q_OBJECT

public:
    explicit AddUrlDialog(const QString& url, QWidget* parent = nullptr);

    // Runs the dialog: the trimmed name when accepted (possibly empty), otherwise an empty text.
    static QString ask(const QString& url, QWidget* parent);

    QString get_name() const;

    QLineEdit* name_edit() const { return name_edit_; }
    QPushButton* add_button() const { return add_button_; }

private:
    QLineEdit* name_edit_ = nullptr;
    QPushButton* add_button_ = nullptr;
};

// "Add URL" of the library's tool bar: asks for a web address and a name for it, suggesting a
// name from the address until the user types one. "Add to Library" is enabled only for an address
// the library takes as a web link; anything else shows why.
class AddUrlWithInputDialog : public QDialog {
    Q_OBJECT

public:
    explicit AddUrlWithInputDialog(QWidget* parent = nullptr);

    // Runs the dialog: the trimmed link and its name (the link itself when no name was given)
    // when accepted, two empty texts otherwise.
    static std::pair<QString, QString> ask(QWidget* parent);

    QString get_url() const;
    QString get_name() const;

    QLineEdit* url_edit() const { return url_edit_; }
    QLineEdit* name_edit() const { return name_edit_; }
    QPushButton* add_button() const { return add_button_; }
    QLabel* hint_label() const { return hint_label_; }

    // Return in a field presses the default button even while it is disabled on some styles.
    void accept() override;

private:
    void _on_url_changed(const QString& text);

    QLineEdit* url_edit_ = nullptr;
    QLineEdit* name_edit_ = nullptr;
    QLabel* hint_label_ = nullptr;
    QPushButton* add_button_ = nullptr;
    bool name_typed_ = false; // the user wrote the name; suggestions leave it alone
};

} // namespace korvane
