#pragma once

#include "ui/models/library_row.h"

#include "core/utils/settled_write.h"

#include <QDialog>
#include <QHeaderView>

#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class QSpinBox;
class QTableView;

namespace korvane {

class ItemEditModel;
class Store;

// The item edit table's header: 42 pixels high, with a check box under each tag column's title
// that gives the tag to every row or takes it from every row.
class TagHeaderView : public QHeaderView {
    Q_OBJECT

public:
    TagHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // `count` columns from `start_col` on are tag columns, all unticked.
    void setup_tag_checkboxes(int start_col, int count);
    bool is_tag_column(int column) const;
    bool is_checked(int column) const;
    void set_checked(int column, bool checked);
    // How wide the column must be for its title to show whole.
    int title_width(int column) const;

    QSize sizeHint() const override;

signals:
    void tag_column_toggled(int column);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFont _title_font(int column) const;

    int start_col_ = 0;
    std::vector<bool> checked_;
};

// Edits library items in one table: names (written on save), tags, practice settings and notes
// (written as they change). Opened for items chosen in the library, right after an import, and
// right after a collection was made from files; cancelling deletes a collection made only for it.
class ItemEditDialog : public QDialog {
    Q_OBJECT

public:
    enum class Mode { Edit, Import, CreateCollection };

    ItemEditDialog(const std::vector<LibraryRow>& items, Store& store, QWidget* parent = nullptr,
                   Mode mode = Mode::Edit,
                   std::optional<qint64> preview_collection_id = std::nullopt);

    void reject() override;
    void done(int result) override;

    QString heading() const { return heading_; }
    QTableView* table() const { return table_; }
    ItemEditModel* model() const { return model_; }
    TagHeaderView* tag_header() const { return header_; }
    QSpinBox* spin_minutes() const { return spin_minutes_; }
    QComboBox* combo_mode() const { return combo_mode_; }
    QSpinBox* spin_bpm() const { return spin_bpm_; }
    QComboBox* combo_time_signature() const { return combo_time_signature_; }
    QComboBox* combo_subdivision() const { return combo_subdivision_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

    // Opens the notes editor of a row, as a click on its Notes cell does.
    void edit_notes(int row);

private:
    QWidget* _build_settings_panel();
    void _connect_panel();
    void _load_row(int row);
    void _on_setting_changed(int setting, const QVariant& value);
    void _on_tag_column_toggled(int column);
    void _sync_header(int column);
    void _save();
    void _resize_to_content();
    void _show_write_error(const QString& error);

    Store& store_;
    std::optional<qint64> preview_collection_id_;
    QString heading_;
    ItemEditModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    TagHeaderView* header_ = nullptr;
    QSpinBox* spin_minutes_ = nullptr;
    QComboBox* combo_mode_ = nullptr;
    QSpinBox* spin_bpm_ = nullptr;
    QComboBox* combo_time_signature_ = nullptr;
    QComboBox* combo_subdivision_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    bool loading_ = false; // the panel shows a row's values; nothing is written
    // A spin box's steps are one write once the edit settles; the row and setting it is for.
    SettledWrite spin_write_;
    std::pair<int, int> spin_write_target_{-1, -1};
};

} // namespace korvane
