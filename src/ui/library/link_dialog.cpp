#include "ui/library/link_dialog.h"

#include "core/utils/paths.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int MIN_WIDTH = 500;
const QString NAME_PLACEHOLDER =
    QStringLiteral("e.g., Tutorial Video, Practice Track, Sheet Music...");

// Upper case for each letter that starts the text or follows a non-letter, lower case for the
// rest; digits and apostrophes count as non-letters, so "3rd" reads "3Rd".
QString title_case(const QString& text)
{
    QString result = text;
    bool after_letter = false;
    for (QChar& c : result) {
        if (c.isLetter()) {
            c = after_letter ? c.toLower() : c.toUpper();
            after_letter = true;
        } else {
            after_letter = false;
        }
    }
    return result;
}

struct LinkParts {
    QString host; // the network location: host with user information and port
    QString path;
};

// Splits as the generic URL syntax does; a link without "scheme://" has no network location.
std::optional<LinkParts> split_link(const QString& url)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QString rest = url;
    LinkParts parts;
    const QRegularExpressionMatch match = scheme.match(rest);
    if (match.hasMatch()) {
        rest = rest.mid(match.capturedLength());
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#')
            ++end;
        parts.host = rest.left(end);
        rest = rest.mid(end);
        // An opened IPv6 bracket that never closes makes the address unreadable.
        if (parts.host.contains(u'[') != parts.host.contains(u']'))
            return std::nullopt;
    }
    const qsizetype cut = rest.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    parts.path = cut < 0 ? rest : rest.left(cut);
    // Parameters after ";" belong to the last segment, not to its name.
    const qsizetype last_slash = parts.path.lastIndexOf(u'/');
    const qsizetype semicolon = parts.path.indexOf(u';', last_slash + 1);
    if (semicolon >= 0)
        parts.path.truncate(semicolon);
    return parts;
}

} // namespace

QString _suggest_name_from_url(const QString& url)
{
    const std::optional<LinkParts> parts = split_link(url);
    if (!parts)
        return {};
    QString path = parts->path;
    while (path.endsWith(u'/'))
        path.chop(1);
    if (!path.isEmpty()) {
        static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9]+$"));
        QString segment = path.mid(path.lastIndexOf(u'/') + 1);
        segment.remove(extension);
        segment.replace(u'-', u' ').replace(u'_', u' ');
        // Escapes are decoded after the dashes became spaces, so an escaped "_" stays one.
        segment = QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toUtf8()));
        const QString name = title_case(segment);
        if (!name.isEmpty())
            return name;
    }
    if (!parts->host.isEmpty()) {
        QString host = parts->host;
        host.remove(QStringLiteral("www."));
        return title_case(host.section(u'.', 0, 0));
    }
    return {};
}

bool is_acceptable_link(const QString& text)
{
    return is_web_link(text.trimmed());
}

namespace {

QLineEdit* add_name_field(QVBoxLayout* layout, const QString& label_text, QWidget* parent)
{
    auto* label = new QLabel(label_text, parent);
    layout->addWidget(label);
    auto* name_edit = new QLineEdit(parent);
    name_edit->setAccessibleName(QStringLiteral("Name"));
    name_edit->setPlaceholderText(NAME_PLACEHOLDER);
    label->setBuddy(name_edit);
    layout->addWidget(name_edit);
    return name_edit;
}

// The note on what a link does, then Cancel and "Add to Library" (returned; the default button).
QPushButton* add_note_and_buttons(QVBoxLayout* layout, QDialog* dialog)
{
    layout->addSpacing(10);
    auto* note = new QLabel(QStringLiteral("This URL will be added to your library. Clicking it "
                                           "will open in your default browser."),
                            dialog);
    note->setObjectName(QStringLiteral("InfoLabel"));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addSpacing(20);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("DialogCancelButton"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* add = new QPushButton(QStringLiteral("Add to Library"), dialog);
    add->setObjectName(QStringLiteral("DialogSaveButton"));
    add->setAccessibleName(QStringLiteral("Add to Library"));
    QObject::connect(add, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(add);
    layout->addLayout(buttons);
    // Default only once the button is in the dialog, or Return finds no default.
    add->setDefault(true);
    return add;
}

} // namespace

AddUrlDialog::AddUrlDialog(const QString& url, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add URL to Library"));
    setModal(true);
    setMinimumWidth(MIN_WIDTH);

    auto* layout = new QVBoxLayout(this);
    auto* url_label = new QLabel(QStringLiteral("URL: %1").arg(url), this);
    url_label->setObjectName(QStringLiteral("InfoLabel"));
    url_label->setWordWrap(true);
    layout->addWidget(url_label);
    layout->addSpacing(10);
    name_edit_ = add_name_field(layout, QStringLiteral("Name for this URL:"), this);
    if (const QString suggestion = _suggest_name_from_url(url); !suggestion.isEmpty())
        name_edit_->setText(suggestion);
    add_button_ = add_note_and_buttons(layout, this);

    // Typing replaces the suggestion.
    name_edit_->setFocus();
    name_edit_->selectAll();
}

QString AddUrlDialog::ask(const QString& url, QWidget* parent)
{
    AddUrlDialog dialog(url, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.get_name() : QString();
}

QString AddUrlDialog::get_name() const
{
    return name_edit_->text().trimmed();
}

AddUrlWithInputDialog::AddUrlWithInputDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add URL to Library"));
    setModal(true);
    setMinimumWidth(MIN_WIDTH);

    auto* layout = new QVBoxLayout(this);
    auto* url_label = new QLabel(QStringLiteral("URL:"), this);
    layout->addWidget(url_label);
    url_edit_ = new QLineEdit(this);
    url_edit_->setAccessibleName(QStringLiteral("URL"));
    url_edit_->setPlaceholderText(QStringLiteral("https://www.example.com/lessons/blues-shuffle"));
    url_label->setBuddy(url_edit_);
    layout->addWidget(url_edit_);
    hint_label_ = new QLabel(
        QStringLiteral("A web link starts with \"http://\", \"https://\" or \"www.\"."), this);
    hint_label_->setObjectName(QStringLiteral("InfoLabel"));
    hint_label_->setAccessibleName(QStringLiteral("URL hint"));
    hint_label_->setWordWrap(true);
    hint_label_->hide();
    layout->addWidget(hint_label_);
    layout->addSpacing(10);

    name_edit_ = add_name_field(layout, QStringLiteral("Name:"), this);
    add_button_ = add_note_and_buttons(layout, this);
    add_button_->setEnabled(false);

    connect(url_edit_, &QLineEdit::textChanged, this, &AddUrlWithInputDialog::_on_url_changed);
    // Emptying the name hands it back to the suggestion.
    connect(name_edit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { name_typed_ = !text.isEmpty(); });
    url_edit_->setFocus();
}

std::pair<QString, QString> AddUrlWithInputDialog::ask(QWidget* parent)
{
    AddUrlWithInputDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {dialog.get_url(), dialog.get_name()};
}

QString AddUrlWithInputDialog::get_url() const
{
    return url_edit_->text().trimmed();
}

QString AddUrlWithInputDialog::get_name() const
{
    const QString name = name_edit_->text().trimmed();
    return name.isEmpty() ? get_url() : name;
}

void AddUrlWithInputDialog::accept()
{
    if (add_button_->isEnabled())
        QDialog::accept();
}

void AddUrlWithInputDialog::_on_url_changed(const QString& text)
{
    const QString url = text.trimmed();
    const bool acceptable = is_acceptable_link(url);
    add_button_->setEnabled(acceptable);
    // The hint explains a disabled button; an empty field needs no explanation.
    hint_label_->setVisible(!url.isEmpty() && !acceptable);
    // The suggestion follows the link as it is typed, until the user writes a name of their own;
    // a cleared link leaves the name as it is.
    if (url.isEmpty() || name_typed_)
        return;
    const QString suggestion = _suggest_name_from_url(url);
    if (!suggestion.isEmpty())
        name_edit_->setText(suggestion);
}

} // namespace korvane
