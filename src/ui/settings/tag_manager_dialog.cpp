#include "ui/settings/tag_manager_dialog.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/settings/add_tag_dialog.h"

#include "ui/style/style.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

enum Column { ICON_COLUMN, NAME_COLUMN, DELETE_COLUMN };

QWidget* centred(QWidget* widget)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget, 0, Qt::AlignCenter);
    return holder;
}

QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

TagManagementDialog::TagManagementDialog(Store& store, QWidget* parent)
    : QDialog(parent)
    , store_(store)
{
    setWindowTitle(tr("Manage Tags"));
    resize(500, 420);

    auto* header = new QLabel(
        tr("Add, rename, reorder, or delete tags. Changes take effect when you click Save."));
    header->setWordWrap(true);

    table = new QTableWidget(0, 3);
    table->setHorizontalHeaderLabels({tr("Icon"), tr("Name"), QString()});
    table->horizontalHeader()->setSectionResizeMode(ICON_COLUMN, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(NAME_COLUMN, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(DELETE_COLUMN, QHeaderView::ResizeToContents);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(34);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells hold widgets; an item's padding would push them past their column.
    table->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px; margin: 0px; }"));

    up_button = new QPushButton(QStringLiteral("↑"));
    up_button->setFixedSize(32, 32);
    up_button->setToolTip(tr("Move selected tag up"));
    down_button = new QPushButton(QStringLiteral("↓"));
    down_button->setFixedSize(32, 32);
    down_button->setToolTip(tr("Move selected tag down"));
    connect(up_button, &QPushButton::clicked, this, [this] { _move_selected(-1); });
    connect(down_button, &QPushButton::clicked, this, [this] { _move_selected(1); });
    auto* move_column = new QVBoxLayout;
    move_column->addWidget(up_button);
    move_column->addWidget(down_button);
    move_column->addStretch();
    auto* table_row = new QHBoxLayout;
    table_row->addWidget(table);
    table_row->addLayout(move_column);

    add_button = new QPushButton(tr("+ Add Tag"));
    add_button->setObjectName(QStringLiteral("AddTagButton"));
    add_button->setFixedWidth(120);
    connect(add_button, &QPushButton::clicked, this, &TagManagementDialog::_add_tag);
    limit_label = new QLabel;
    limit_label->setStyleSheet(QStringLiteral("color: #888; font-size: 12px;"));
    auto* add_row = new QHBoxLayout;
    add_row->addWidget(add_button);
    add_row->addWidget(limit_label);
    add_row->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(table_row);
    layout->addLayout(add_row);
    add_dialog_buttons(this, layout, tr("Save"));

    _reload_from_store();
}

void TagManagementDialog::_reload_from_store()
{
    deleted_.clear();
    try {
        rows_ = tag_edits::load_rows(store_);
    } catch (const std::exception& error) {
        rows_.clear();
        show_error_box(this, tr("Error Loading Tags"), tr("Could not read the tags:"),
                       error_text(error));
    }
    _rebuild_table();
}

void TagManagementDialog::_read_table()
{
    for (int row = 0; row < table->rowCount() && row < int(rows_.size()); ++row) {
        if (auto* edit = qobject_cast<QLineEdit*>(table->cellWidget(row, NAME_COLUMN)))
            rows_[size_t(row)].name = edit->text().trimmed().toLower();
    }
}

void TagManagementDialog::_rebuild_table(int selected_row)
{
    table->setRowCount(0);
    table->setRowCount(int(rows_.size()));
    for (int row = 0; row < int(rows_.size()); ++row) {
        const tag_edits::TagRow& tag = rows_[size_t(row)];
        auto* icon = new QLabel(tag.icon);
        icon->setAlignment(Qt::AlignCenter);
        table->setCellWidget(row, ICON_COLUMN, icon);
        table->setCellWidget(row, NAME_COLUMN, new QLineEdit(tag.name));
        auto* remove = new QPushButton(QStringLiteral("🗑"));
        // The style sheet's padding and minimum height would make it taller than its row.
        remove->setStyleSheet(QStringLiteral("padding: 0px; min-height: 0px;"));
        remove->setFixedSize(28, 24);
        remove->setToolTip(tr("Delete this tag"));
        connect(remove, &QPushButton::clicked, this, [this, row] { _delete_row(row); });
        table->setCellWidget(row, DELETE_COLUMN, centred(remove));
    }
    if (selected_row >= 0)
        table->selectRow(selected_row);
    const bool full = int(rows_.size()) >= tag_edits::MAX_TAGS;
    limit_label->setText(full ? tr("Maximum of %1 tags reached.").arg(tag_edits::MAX_TAGS)
                              : tr("%1 / %2 tags").arg(rows_.size()).arg(tag_edits::MAX_TAGS));
    add_button->setEnabled(!full);
}

void TagManagementDialog::_add_tag()
{
    _read_table();
    QSet<QString> names;
    for (const tag_edits::TagRow& row : rows_)
        names.insert(row.name.toLower());
    AddTagDialog add(names, this);
    if (add.exec() != QDialog::Accepted)
        return;
    const AddTagDialog::NewTag tag = add.get_tag();
    rows_.push_back({std::nullopt, tag.name, tag.color, tag.icon});
    _rebuild_table(int(rows_.size()) - 1);
}

void TagManagementDialog::_delete_row(int row)
{
    _read_table();
    if (row < 0 || row >= int(rows_.size()))
        return;
    const tag_edits::TagRow& tag = rows_[size_t(row)];
    if (tag.original_name) {
        size_t count = 0;
        try {
            count = store_.get_assets_by_tag(*tag.original_name).size();
        } catch (const std::exception& error) {
            show_error_box(this, tr("Error Deleting Tag"), tr("Could not count the tag's items:"),
                           error_text(error));
            return;
        }
        if (count > 0 &&
            !ask_yes_no(this, tr("Delete Tag"),
                        tr("The tag '%1' is assigned to %2 item%3.\n\nDelete it anyway?")
                            .arg(*tag.original_name)
                            .arg(count)
                            .arg(count == 1 ? QString() : QStringLiteral("s"))))
            return;
        deleted_ << *tag.original_name;
    }
    rows_.erase(rows_.begin() + row);
    _rebuild_table();
}

void TagManagementDialog::_move_selected(int offset)
{
    _read_table();
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.front().row();
    const int target = row + offset;
    if (target < 0 || target >= int(rows_.size()))
        return;
    std::swap(rows_[size_t(row)], rows_[size_t(target)]);
    _rebuild_table(target);
}

void TagManagementDialog::accept()
{
    _read_table();
    switch (tag_edits::check_rows(rows_)) {
    case tag_edits::RowsProblem::EmptyName:
        QMessageBox::warning(this, tr("Empty Name"), tr("Tag names cannot be blank."));
        return;
    case tag_edits::RowsProblem::DuplicateName:
        QMessageBox::warning(this, tr("Duplicate Names"), tr("Tag names must be unique."));
        return;
    case tag_edits::RowsProblem::None:
        break;
    }
    std::vector<tag_edits::RefusedRename> refused;
    try {
        refused = tag_edits::save_rows(store_, rows_, deleted_);
    } catch (const std::exception& error) {
        // Each step commits on its own: show what the library now holds.
        logging::get_logger().error(
            QStringLiteral("Saving tags failed: %1").arg(error_text(error)));
        show_error_box(this, tr("Error Saving Tags"), tr("Could not save the tags:"),
                       error_text(error));
        _reload_from_store();
        return;
    }
    if (!refused.empty()) {
        QStringList lines;
        for (const tag_edits::RefusedRename& rename : refused)
            lines << tr("'%1' → '%2': %3").arg(rename.from, rename.to, rename.reason);
        QMessageBox::warning(this, tr("Tags Not Renamed"),
                             tr("These tags kept their names:\n") + lines.join(u'\n'));
    }
    QDialog::accept();
}

} // namespace korvane
