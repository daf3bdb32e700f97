#pragma once

#include "core/database/records.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <vector>

class QAction;
class QMenu;
class QToolButton;

namespace korvane {

class Store;

// The compact tag picker of the library's filter bars: one drop-down button whose menu lists the
// tag vocabulary with a check mark per tag. It only keeps the chosen tag names and announces each
// change; the window that holds it decides what the tags filter.
class TagFilterWidget : public QWidget {
    Q_OBJECT

public:
    TagFilterWidget(Store& store, QWidget* parent = nullptr, bool show_label = true);

    // The chosen tag names (stored, lower case), sorted.
    QStringList get_active_filters() const;
    // Forgets the chosen tags, rebuilds the menu from the vocabulary and reports an empty
    // choice, so that tags deleted meanwhile cannot stay chosen. Store errors reach the caller.
    void refresh();

    QToolButton* button() const { return button_; }
    QMenu* menu() const { return menu_; }

signals:
    void filter_changed(const QStringList& active_tag_names);

private:
    void _build_menu(const std::vector<TagDefinition>& tags);
    void _on_tag_toggled(const QString& tag_name, bool checked);
    void _set_all(bool checked);
    void _announce();

    Store& store_;
    QToolButton* button_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* clear_action_ = nullptr;
    QMap<QString, QAction*> tag_actions_;
    QSet<QString> active_;
};

// The button's text for these sorted tag names.
QString tag_filter_button_text(const QStringList& sorted_names);

} // namespace korvane
