#include "ui/settings/add_tag_dialog.h"

#include "core/database/tag_edits.h"

#include "ui/style/style.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr char UNSET_COLOR[] = "#999999";

// "sight-reading" reads "Sight-Reading": every word capitalised, also after a hyphen.
QString title_case(const QString& name)
{
    QString shown = name;
    bool word_start = true;
    for (QChar& c : shown) {
        if (word_start && c.isLetter())
            c = c.toUpper();
        word_start = !c.isLetter();
    }
    return shown;
}

} // namespace

AddTagDialog::AddTagDialog(const QSet<QString>& active_names, QWidget* parent)
    : QDialog(parent)
    , active_names_(active_names)
    , color_(QString::fromLatin1(UNSET_COLOR))
{
    setWindowTitle(tr("Add Tag"));
    setModal(true);
    setFixedWidth(360);

    preset_combo = new QComboBox;
    preset_combo->addItem(tr("— Custom —"), -1);
    for (size_t i = 0; i < tag_edits::TAG_PRESETS.size(); ++i) {
        const tag_edits::TagPreset& preset = tag_edits::TAG_PRESETS[i];
        const QString name = QString::fromUtf8(preset.name);
        if (active_names_.contains(name))
            continue;
        preset_combo->addItem(QString::fromUtf8(preset.icon) + QStringLiteral("  ") +
                                  title_case(name),
                              static_cast<int>(i));
    }
    name_edit = new QLineEdit;
    name_edit->setPlaceholderText(tr("tag name (lowercase)"));
    icon_edit = new QLineEdit;
    icon_edit->setPlaceholderText(tr("emoji"));
    icon_edit->setFixedWidth(55);
    connect(preset_combo, &QComboBox::currentIndexChanged, this, &AddTagDialog::_on_preset_chosen);

    auto* form = new QFormLayout;
    form->addRow(tr("Preset:"), preset_combo);
    form->addRow(tr("Name:"), name_edit);
    form->addRow(tr("Icon:"), icon_edit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    add_dialog_buttons(this, layout, tr("Add"));
}

void AddTagDialog::_on_preset_chosen(int index)
{
    const int preset = preset_combo->itemData(index).toInt();
    if (preset < 0)
        return; // "Custom" keeps what was typed and any colour a preset gave
    const tag_edits::TagPreset& chosen = tag_edits::TAG_PRESETS[static_cast<size_t>(preset)];
    name_edit->setText(QString::fromUtf8(chosen.name));
    icon_edit->setText(QString::fromUtf8(chosen.icon));
    color_ = QString::fromUtf8(chosen.color);
}

AddTagDialog::NewTag AddTagDialog::get_tag() const
{
    return {name_edit->text().trimmed().toLower(), color_, icon_edit->text().trimmed()};
}

void AddTagDialog::accept()
{
    const QString name = get_tag().name;
    if (name.isEmpty()) {
        QMessageBox::warning(this, tr("Missing Name"), tr("Please enter a tag name."));
        return;
    }
    if (active_names_.contains(name)) {
        QMessageBox::warning(this, tr("Duplicate Name"),
                             tr("A tag named '%1' already exists.").arg(name));
        return;
    }
    QDialog::accept();
}

} // namespace korvane
