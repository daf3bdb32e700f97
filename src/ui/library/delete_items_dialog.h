#pragma once

#include "ui/models/library_row.h"

#include <QDialog>
#include <QIcon>
#include <QStringList>

#include <set>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane {

class Store;
struct AssetUsageDetails;

// Shows what deleting library rows would delete, and where each file is used, before anything is
// deleted: every selected collection with its members under it, then the selected files that are
// no member of them. Every entry starts checked and is checked on its own: a collection's check
// does not reach its members.
class DeleteItemsDialog : public QDialog {
    Q_OBJECT

public:
    struct Selections {
        std::set<qint64> collections_to_delete;
        std::set<qint64> assets_to_delete;
    };

    // Reads the members and their usage from the store; store errors reach the caller.
    DeleteItemsDialog(Store& store, const std::vector<LibraryRow>& assets,
                      const std::vector<LibraryRow>& collections, QWidget* parent = nullptr);

    Selections get_selections() const;

    // "🎵 {direct playlists}  📁 {collections}", or "—" for an unused file.
    static QString _format_usage(const QStringList& playlists, const QStringList& collections);
    static QString _format_usage_tooltip(const QStringList& collections,
                                         const QStringList& playlists_via_collections,
                                         const QStringList& playlists);

    void _set_all_checked(bool checked);
    void _set_only_collections();
    void _set_only_assets();

    QTreeWidget* tree() const { return tree_; }
    QLabel* summary_label() const { return summary_; }
    QPushButton* delete_button() const { return delete_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

private:
    void _build_tree();
    void _fit_columns_to_texts();
    QTreeWidgetItem* _asset_item(qint64 id, const QString& name, bool is_link,
                                 const AssetUsageDetails& details);
    // Sets every check state through `state_of` with the tree's signals blocked, then updates the
    // summary once.
    template <typename StateOf> void _set_checks(StateOf state_of);
    void _update_summary();

    Store& store_;
    std::vector<LibraryRow> assets_;
    std::vector<LibraryRow> collections_;
    QTreeWidget* tree_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    bool updating_summary_ = false;
    // Fetched once: the style decodes its icon images anew on every request.
    QIcon file_icon_;
    QIcon link_icon_;
};

} // namespace korvane
