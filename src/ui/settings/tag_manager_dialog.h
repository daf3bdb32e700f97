#pragma once

#include "core/database/tag_edits.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace korvane {

class Store;

// Edits the tag vocabulary: add, rename, reorder and delete, at most MAX_TAGS tags. Nothing is
// written before Save; a rename the library still refuses is reported after the save.
class TagManagementDialog : public QDialog {
    Q_OBJECT

public:
    explicit TagManagementDialog(Store& store, QWidget* parent = nullptr);

    QTableWidget* table = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* up_button = nullptr;
    QPushButton* down_button = nullptr;
    QLabel* limit_label = nullptr;

    const std::vector<tag_edits::TagRow>& rows() const { return rows_; }

    void accept() override;

private:
    void _read_table();
    void _rebuild_table(int selected_row = -1);
    void _add_tag();
    void _delete_row(int row);
    void _move_selected(int offset);
    void _reload_from_store();

    Store& store_;
    std::vector<tag_edits::TagRow> rows_;
    QStringList deleted_;
};

} // namespace korvane
