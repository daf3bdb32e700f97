#include "ui/library/tag_filter.h"

#include "core/database/store.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace korvane {

namespace {

// Used when the style cannot say how tall a combo box is.
constexpr int FALLBACK_BUTTON_HEIGHT = 28;

const QString ARROW = QStringLiteral("  \u25BE");

// Every word capitalised: "sight reading" reads "Sight Reading".
QString capitalise_words(const QString& name)
{
    QString text = name;
    bool word_start = true;
    for (QChar& c : text) {
        if (c.isSpace()) {
            word_start = true;
            continue;
        }
        c = word_start ? c.toUpper() : c.toLower();
        word_start = false;
    }
    return text;
}

} // namespace

QString tag_filter_button_text(const QStringList& sorted_names)
{
    switch (sorted_names.size()) {
    case 0:
        return QStringLiteral("All tags") + ARROW;
    case 1:
        return QStringLiteral("Tags: ") + sorted_names[0] + ARROW;
    case 2:
        return QStringLiteral("Tags: %1, %2").arg(sorted_names[0], sorted_names[1]) + ARROW;
    default:
        return QStringLiteral("Tags: %1, %2 +%3")
                   .arg(sorted_names[0], sorted_names[1])
                   .arg(sorted_names.size() - 2) +
               ARROW;
    }
}

TagFilterWidget::TagFilterWidget(Store& store, QWidget* parent, bool show_label)
    : QWidget(parent)
    , store_(store)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (show_label)
        layout->addWidget(new QLabel(QStringLiteral("Filter by Tags:"), this));

    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("TagFilterButton"));
    button_->setAccessibleName(QStringLiteral("Tag filter"));
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button_->setCursor(Qt::PointingHandCursor);
    // Lines up with the combo boxes beside it in the filter bars.
    const int height = QComboBox().sizeHint().height();
    button_->setFixedHeight(height > 0 ? height : FALLBACK_BUTTON_HEIGHT);
    menu_ = new QMenu(button_);
    menu_->setAccessibleName(QStringLiteral("Tags"));
    button_->setMenu(menu_);
    layout->addWidget(button_);
    layout->addStretch(1);

    _build_menu(store_.list_tag_definitions());
    button_->setText(tag_filter_button_text({}));
}

QStringList TagFilterWidget::get_active_filters() const
{
    QStringList names(active_.begin(), active_.end());
    std::sort(names.begin(), names.end());
    return names;
}

void TagFilterWidget::refresh()
{
    // Read first: a failing store leaves the menu and the choice as they were.
    const std::vector<TagDefinition> tags = store_.list_tag_definitions();
    active_.clear();
    _build_menu(tags);
    _announce();
}

void TagFilterWidget::_build_menu(const std::vector<TagDefinition>& tags)
{
    menu_->clear();
    tag_actions_.clear();
    clear_action_ = nullptr;
    if (tags.empty()) {
        menu_->addAction(QStringLiteral("No tags defined"))->setEnabled(false);
        return;
    }
    connect(menu_->addAction(QStringLiteral("Select All")), &QAction::triggered, this,
            [this] { _set_all(true); });
    connect(menu_->addAction(QStringLiteral("Select None")), &QAction::triggered, this,
            [this] { _set_all(false); });
    menu_->addSeparator();
    for (const TagDefinition& tag : tags) {
        const QString label = tag.icon && !tag.icon->isEmpty()
                                  ? *tag.icon + u' ' + capitalise_words(tag.name)
                                  : capitalise_words(tag.name);
        QAction* action = menu_->addAction(label);
        action->setCheckable(true);
        action->setChecked(active_.contains(tag.name));
        const QString name = tag.name;
        connect(action, &QAction::triggered, this,
                [this, name](bool checked) { _on_tag_toggled(name, checked); });
        tag_actions_.insert(tag.name, action);
    }
    menu_->addSeparator();
    clear_action_ = menu_->addAction(QStringLiteral("Clear"));
    clear_action_->setEnabled(!active_.isEmpty());
    connect(clear_action_, &QAction::triggered, this, [this] { _set_all(false); });
}

void TagFilterWidget::_on_tag_toggled(const QString& tag_name, bool checked)
{
    if (checked)
        active_.insert(tag_name);
    else
        active_.remove(tag_name);
    _announce();
}

void TagFilterWidget::_set_all(bool checked)
{
    active_.clear();
    for (auto it = tag_actions_.cbegin(); it != tag_actions_.cend(); ++it) {
        it.value()->setChecked(checked);
        if (checked)
            active_.insert(it.key());
    }
    _announce();
}

void TagFilterWidget::_announce()
{
    const QStringList names = get_active_filters();
    button_->setText(tag_filter_button_text(names));
    if (clear_action_)
        clear_action_->setEnabled(!names.isEmpty());
    emit filter_changed(names);
}

} // namespace korvane
