/*
 * Runs the item edit table, its tag header and the settings panel under it. The model holds the
 * rows and does the writing; the dialog passes edits to it and shows its state. Choosing a row
 * loads its settings into the panel, and a change there goes back to that same row, spin box
 * changes with a delay. That delayed write is flushed before another row is loaded, another
 * setting is written or the dialog ends. Names are the exception: they wait for the save button.
 */
#include "ui/library/item_edit_dialog.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/library/item_edit_model.h"
#include "ui/style/style.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

constexpr int HEADER_HEIGHT = 42;
constexpr int NAME_WIDTH = 350;
constexpr int TAG_WIDTH = 50;   // the narrowest tag column, for short titles
constexpr int TITLE_MARGIN = 6; // each side of a header title
constexpr int NOTES_WIDTH = 200;
// Up to this many rows the table is made tall enough for all of them; with more, it gets the
// height of SCROLLING_ROWS rows and scrolls.
constexpr int MAX_FITTED_ROWS = 12;
constexpr int SCROLLING_ROWS = 14;

using Setting = ItemEditModel::Setting;

QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Selects the text when the list offers it; a stored value it does not offer changes nothing.
void choose_if_offered(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

struct Texts {
    QString title;
    QString heading;
    QString save;
};

// The count in a heading is that of the items passed in, not of the rows loaded for them: three
// files being imported give "Adding 3 file(s) to library". When a collection was expanded into its
// files, a heading without a count takes its place. Edit leaves the switch, so the last return
// also covers it.
Texts texts_for(ItemEditDialog::Mode mode, const std::vector<LibraryRow>& items, bool expanded)
{
    const qsizetype n = items.size();
    const QString expanded_heading = QStringLiteral("Edit Collection and Files");
    switch (mode) {
    case ItemEditDialog::Mode::Import:
        return {QStringLiteral("Add Files to Library"),
                expanded ? expanded_heading : QStringLiteral("Adding %1 file(s) to library").arg(n),
                QStringLiteral("Add to Library")};
    case ItemEditDialog::Mode::CreateCollection:
        return {!items.empty() && items.front().is_collection()
                    ? QStringLiteral("Tag Collection: ") + items.front().name
                    : QStringLiteral("Tag Collection"),
                QStringLiteral("Tag Collection and Files"), QStringLiteral("Save Collection")};
    case ItemEditDialog::Mode::Edit:
        break;
    }
    return {QStringLiteral("Edit Items"),
            expanded ? expanded_heading : QStringLiteral("Editing %1 item(s)").arg(n),
            QStringLiteral("Save Changes")};
}

} // namespace

// --- Header ------------------------------------------------------------------------------------

TagHeaderView::TagHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    setSectionsClickable(true);
    setFixedHeight(HEADER_HEIGHT);
}

// Drops all earlier ticks, also when the columns stay the same. A negative count is taken as no
// tag columns.
void TagHeaderView::setup_tag_checkboxes(int start_col, int count)
{
    start_col_ = start_col;
    checked_.assign(std::max(count, 0), false);
    viewport()->update();
}

bool TagHeaderView::is_tag_column(int column) const
{
    // The range is half open: a start of 1 with 5 tags covers columns 1 to 5. Until
    // setup_tag_checkboxes has run the list is empty and no column is a tag column.
    return column >= start_col_ && column < start_col_ + int(checked_.size());
}

bool TagHeaderView::is_checked(int column) const
{
    // The range check must come first, as it guards the index into checked_.
    return is_tag_column(column) && checked_[column - start_col_];
}

// Emits no signal, so the dialog can copy the model's state into the header without setting off
// another write to the rows.
void TagHeaderView::set_checked(int column, bool checked)
{
    if (!is_tag_column(column))
        return;
    checked_[column - start_col_] = checked;
    viewport()->update();
}

// Both measuring and painting take the font from here; if they differed, a column sized by
// title_width could clip its title.
QFont TagHeaderView::_title_font(int column) const
{
    QFont small = font();
    small.setPixelSize(is_tag_column(column) ? 10 : 11);
    return small;
}

int TagHeaderView::title_width(int column) const
{
    const QString text =
        model() ? model()->headerData(column, orientation()).toString() : QString();
    // The margin counts on both sides: a title 48 pixels wide needs a column of 60.
    return QFontMetrics(_title_font(column)).horizontalAdvance(text) + 2 * TITLE_MARGIN;
}

QSize TagHeaderView::sizeHint() const
{
    return {QHeaderView::sizeHint().width(), HEADER_HEIGHT};
}

void TagHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical_index) const
{
    // The section itself without text; the text and box are drawn on top.
    QStyleOptionHeader option;
    // Takes the header's general state; the rectangle and section are then set for this one
    // section, and the text is cleared so that the style does not draw it a second time.
    initStyleOption(&option);
    option.rect = rect;
    option.section = logical_index;
    option.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();

    const QString text =
        model() ? model()->headerData(logical_index, orientation()).toString() : QString();
    painter->save();
    painter->setFont(_title_font(logical_index));
    if (is_tag_column(logical_index)) {
        // Title and box share the height without touching. In a section from y 0 to 41 the title
        // gets 2 to 15 and the box 22 to 37, which leaves four pixels under the box.
        painter->drawText(rect.adjusted(TITLE_MARGIN, 2, -TITLE_MARGIN, -26), Qt::AlignCenter,
                          text);
        QStyleOptionButton box;
        box.rect = QRect(rect.center().x() - 8, rect.bottom() - 4 - 16 + 1, 16, 16);
        box.state = QStyle::State_Enabled |
                    (is_checked(logical_index) ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
    } else {
        painter->drawText(rect.adjusted(TITLE_MARGIN, 2, -TITLE_MARGIN, -2), Qt::AlignCenter, text);
    }
    painter->restore();
}

// The whole section of a tag column is the click target, not just the box. The press is not passed
// on to QHeaderView there, so it starts none of the usual header actions.
void TagHeaderView::mousePressEvent(QMouseEvent* event)
{
    const int column = logicalIndexAt(event->position().toPoint());
    if (!is_tag_column(column)) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    // Must flip before the signal goes out: the dialog's slot reads the new state back through
    // is_checked.
    checked_[column - start_col_] = !checked_[column - start_col_];
    emit tag_column_toggled(column);
    viewport()->update();
}

// --- Dialog ------------------------------------------------------------------------------------

ItemEditDialog::ItemEditDialog(const std::vector<LibraryRow>& items, Store& store, QWidget* parent,
                               Mode mode, std::optional<qint64> preview_collection_id)
    : QDialog(parent)
    , store_(store)
    , preview_collection_id_(preview_collection_id)
{
    setModal(true);
    resize(1000, 600);
    // Filled in by load_rows, so the rows have to be loaded before the texts are chosen.
    bool expanded = false;
    std::vector<EditRow> rows =
        ItemEditModel::load_rows(store, items, mode == Mode::CreateCollection, &expanded);
    model_ = new ItemEditModel(store, std::move(rows), store.list_tag_definitions(), this);

    const Texts texts = texts_for(mode, items, expanded);
    setWindowTitle(texts.title);
    heading_ = texts.heading;
    const bool collection_shown = expanded || mode == Mode::CreateCollection;
    const QString subtitle =
        collection_shown
            ? QStringLiteral("The collection and its files are shown below. Select a row to edit "
                             "its settings. Click tag column headers to apply tags to all items.")
            : QStringLiteral("Select a row to edit its settings below. Click tag column headers "
                             "to apply tags to all items.");

    auto* layout = new QVBoxLayout(this);
    apply_standard_margins(layout, 12, 8);
    layout->addWidget(build_dialog_header(heading_, subtitle, this));

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("ItemEditTable"));
    table_->setAccessibleName(QStringLiteral("Items"));
    header_ = new TagHeaderView(Qt::Horizontal, table_);
    // Header and model must both be in place before the widths are set below: title_width reads
    // the titles through the header's model, and resizeSection needs the sections to exist.
    table_->setHorizontalHeader(header_);
    table_->setModel(model_);
    auto* tag_delegate = new TagCheckDelegate(table_);
    for (int column = 0; column < model_->tag_count(); ++column)
        table_->setItemDelegateForColumn(model_->first_tag_column() + column, tag_delegate);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->setMouseTracking(true);
    table_->verticalHeader()->setVisible(false);
    // Fixed stops the user from dragging the columns, while resizeSection still works from code.
    header_->setSectionResizeMode(QHeaderView::Fixed);
    header_->resizeSection(0, NAME_WIDTH);
    header_->setup_tag_checkboxes(model_->first_tag_column(), model_->tag_count());
    // Tag titles are short words, but clipped ones are unreadable: a column is as wide as its own.
    for (int column = 0; column < model_->tag_count(); ++column) {
        const int logical = model_->first_tag_column() + column;
        header_->resizeSection(logical, std::max(TAG_WIDTH, header_->title_width(logical)));
    }
    header_->resizeSection(model_->notes_column(), NOTES_WIDTH);
    layout->addWidget(table_, 1);

    layout->addWidget(_build_settings_panel());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_button_->setObjectName(QStringLiteral("DialogCancelButton"));
    // Push buttons in a dialog are auto-default unless told otherwise; this keeps Cancel from
    // taking over as the default button when it gets the focus.
    cancel_button_->setAutoDefault(false);
    save_button_ = new QPushButton(texts.save, this);
    save_button_->setObjectName(QStringLiteral("DialogSaveButton"));
    save_button_->setDefault(true);
    buttons->addWidget(cancel_button_);
    buttons->addWidget(save_button_);
    layout->addLayout(buttons);

    connect(cancel_button_, &QPushButton::clicked, this, &ItemEditDialog::reject);
    connect(save_button_, &QPushButton::clicked, this, &ItemEditDialog::_save);
    connect(header_, &TagHeaderView::tag_column_toggled, this,
            &ItemEditDialog::_on_tag_column_toggled);
    connect(model_, &ItemEditModel::tag_column_changed, this, &ItemEditDialog::_sync_header);
    connect(model_, &ItemEditModel::write_failed, this, &ItemEditDialog::_show_write_error);
    // Has to follow setModel, which gives the table a new selection model; a connection made
    // earlier would be to the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { _load_row(current.row()); });
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == model_->notes_column())
            edit_notes(index.row());
    });
    // Connected only after the panel has its starting values, so setting those is not taken for an
    // edit.
    _connect_panel();

    for (int column = 0; column < model_->tag_count(); ++column)
        _sync_header(model_->first_tag_column() + column);
    // Making the first row current fires currentRowChanged, connected above, and that fills the
    // panel. With no rows the panel keeps its starting values.
    if (model_->rowCount() > 0)
        table_->setCurrentIndex(model_->index(0, 0));
    // A zero timer puts the measuring off until the event loop runs, when the constructor is done.
    QTimer::singleShot(0, this, &ItemEditDialog::_resize_to_content);
}

// Creates the controls that _connect_panel and _load_row use, so it runs before both. The starting
// values are the same as the ones _load_row falls back on for settings a row does not have. Each
// widget belongs to its parent; the members only point to them.
QWidget* ItemEditDialog::_build_settings_panel()
{
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);

    auto* timer = new QGroupBox(QStringLiteral("Timer"), panel);
    auto* timer_form = new QFormLayout(timer);
    spin_minutes_ = new QSpinBox(timer);
    spin_minutes_->setRange(1, 120);
    spin_minutes_->setSuffix(QStringLiteral(" min"));
    spin_minutes_->setValue(10);
    timer_form->addRow(QStringLiteral("Duration:"), spin_minutes_);
    combo_mode_ = new QComboBox(timer);
    combo_mode_->addItems({QStringLiteral("countdown"), QStringLiteral("stopwatch")});
    timer_form->addRow(QStringLiteral("Mode:"), combo_mode_);
    row->addWidget(timer, 1);

    auto* metronome = new QGroupBox(QStringLiteral("Metronome"), panel);
    auto* metronome_form = new QFormLayout(metronome);
    spin_bpm_ = new QSpinBox(metronome);
    spin_bpm_->setRange(40, 208);
    spin_bpm_->setValue(120);
    metronome_form->addRow(QStringLiteral("BPM:"), spin_bpm_);
    combo_time_signature_ = new QComboBox(metronome);
    combo_time_signature_->addItems({QStringLiteral("2/4"), QStringLiteral("3/4"),
                                     QStringLiteral("4/4"), QStringLiteral("5/4"),
                                     QStringLiteral("6/8"), QStringLiteral("7/8")});
    combo_time_signature_->setCurrentText(QStringLiteral("4/4"));
    metronome_form->addRow(QStringLiteral("Time Sig:"), combo_time_signature_);
    combo_subdivision_ = new QComboBox(metronome);
    combo_subdivision_->addItems({QStringLiteral("quarter"), QStringLiteral("eighth"),
                                  QStringLiteral("triplet"), QStringLiteral("sixteenth")});
    metronome_form->addRow(QStringLiteral("Division:"), combo_subdivision_);
    row->addWidget(metronome, 2);
    return panel;
}

void ItemEditDialog::_connect_panel()
{
    connect(spin_minutes_, &QSpinBox::valueChanged, this,
            [this](int value) { _on_setting_changed(int(Setting::Minutes), value); });
    connect(spin_bpm_, &QSpinBox::valueChanged, this,
            [this](int value) { _on_setting_changed(int(Setting::Bpm), value); });
    connect(combo_mode_, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { _on_setting_changed(int(Setting::TimerMode), text); });
    connect(
        combo_time_signature_, &QComboBox::currentTextChanged, this,
        [this](const QString& text) { _on_setting_changed(int(Setting::TimeSignature), text); });
    connect(combo_subdivision_, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { _on_setting_changed(int(Setting::Subdivision), text); });
}

// Shows a row's stored settings without writing any of them. The setters below fire the same
// signals as a user's edit, and loading_ makes _on_setting_changed ignore them. A row of -1, which
// means no current row, leaves the panel as it was.
void ItemEditDialog::_load_row(int row)
{
    spin_write_.flush(); // for the row the panel showed until now
    if (row < 0 || row >= model_->rowCount())
        return;
    const PracticeSettings& stored = model_->row_at(row).settings;
    loading_ = true;
    const int minutes = stored.practice_time.value_or(0);
    // A stored 0 and a missing duration both show as 10. This is display only: the stored value
    // stays until the user changes the spin box.
    spin_minutes_->setValue(minutes == 0 ? 10 : minutes);
    choose_if_offered(combo_mode_, stored.timer_mode.value_or(QStringLiteral("countdown")));
    spin_bpm_->setValue(stored.bpm.value_or(120));
    choose_if_offered(combo_subdivision_, stored.subdivision.value_or(QStringLiteral("quarter")));
    choose_if_offered(combo_time_signature_, stored.time_signature.value_or(QStringLiteral("4/4")));
    loading_ = false;
}

// Combo box changes are written at once, spin box changes after a pause. The row is captured by
// value, so a delayed write still reaches the row it was made for when the selection has moved on.
void ItemEditDialog::_on_setting_changed(int setting, const QVariant& value)
{
    const int row = table_->currentIndex().row();
    if (loading_ || row < 0)
        return;
    // Only the control the user changed is written: a value the panel could not show (a
    // time signature it does not offer, say) stays as stored.
    const auto write = [this, row, setting, value] {
        // Caught here because a delayed write runs long after this method has returned, when no
        // caller is left to handle the exception.
        try {
            model_->write_setting(row, Setting(setting), value);
        } catch (const std::exception& error) {
            _show_write_error(error_text(error));
        }
    };
    const bool spin_box = setting == int(Setting::Minutes) || setting == int(Setting::Bpm);
    // Stepping the BPM of row 2 from 120 to 123 keeps the target the same, so the steps settle
    // together. Changing the minutes next gives a new target, and the waiting BPM is written first
    // instead of being replaced. The initial target of -1 matches no row.
    if (!spin_box || spin_write_target_ != std::pair(row, setting))
        spin_write_.flush();
    if (!spin_box) {
        write();
        return;
    }
    spin_write_target_ = {row, setting};
    spin_write_.schedule(write);
}

// Accepting and rejecting both end up here, so a spin box edit made just before closing is not
// lost.
void ItemEditDialog::done(int result)
{
    spin_write_.flush();
    QDialog::done(result);
}

void ItemEditDialog::_on_tag_column_toggled(int column)
{
    // The header already holds the new tick and the rows follow it. Reading the state back from
    // the model afterwards makes the box show what the rows hold, even if that is not what was
    // clicked.
    model_->set_column_checked(column, header_->is_checked(column));
    _sync_header(column);
}

void ItemEditDialog::_sync_header(int column)
{
    header_->set_checked(column, model_->column_all_checked(column));
}

// Writes the notes as soon as this small editor is saved, without waiting for the dialog's own
// save button. Closing the editor any other way leaves them unchanged.
void ItemEditDialog::edit_notes(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    QDialog editor(this);
    editor.setWindowTitle(QStringLiteral("Edit Notes - ") + model_->row_at(row).name);
    editor.setWindowFlag(Qt::WindowStaysOnTopHint);
    editor.resize(400, 300);
    auto* layout = new QVBoxLayout(&editor);
    auto* text = new QPlainTextEdit(model_->row_at(row).notes, &editor);
    layout->addWidget(text);
    auto* save = new QPushButton(QStringLiteral("Save"), &editor);
    layout->addWidget(save, 0, Qt::AlignRight);
    connect(save, &QPushButton::clicked, &editor, &QDialog::accept);
    if (editor.exec() != QDialog::Accepted)
        return;
    try {
        // The editor lives on the stack and exec has only hidden it, so its text can still be
        // read.
        model_->write_notes(row, text->toPlainText());
    } catch (const std::exception& error) {
        _show_write_error(error_text(error));
    }
}

// Only the names are left to write here. If that fails the dialog stays open with the edits in
// place, and the user can try again.
void ItemEditDialog::_save()
{
    try {
        model_->save_names();
    } catch (const std::exception& error) {
        // Names of the rows before the failing one stay written.
        _show_write_error(error_text(error));
        return;
    }
    accept();
}

// Escape and closing the window come through here too, not just the Cancel button. Without a
// preview collection nothing is undone: tags, settings and notes already written stay.
void ItemEditDialog::reject()
{
    spin_write_.flush(); // before a preview collection it may be for goes
    if (preview_collection_id_) {
        try {
            store_.delete_collection(*preview_collection_id_);
        } catch (const std::exception& error) {
            // A failed deletion is only logged, so that the dialog can still close.
            logging::console_print(
                QStringLiteral("Warning: Could not delete preview collection: %1")
                    .arg(error_text(error)));
        }
    }
    QDialog::reject();
}

void ItemEditDialog::_show_write_error(const QString& error)
{
    show_error_box(this, QStringLiteral("Error Saving Changes"),
                   QStringLiteral("An error occurred while saving:"), error);
}

// Fits the window to the columns and rows within upper limits. The first row's height stands for
// all rows, and an empty table counts with 30 pixels a row.
void ItemEditDialog::_resize_to_content()
{
    const QMargins outer = layout()->contentsMargins();
    int columns = 0;
    for (int column = 0; column < model_->columnCount(); ++column)
        columns += header_->sectionSize(column);
    const QMargins viewport = table_->viewport()->contentsMargins();
    const int width = std::min(1800, columns + 2 * table_->frameWidth() + 20 + viewport.left() +
                                         viewport.right() + outer.left() + outer.right() + 2);

    const int rows = model_->rowCount();
    const int row_height = rows > 0 ? table_->rowHeight(0) : 30;
    const int header_height = header_->height();
    int table_height = 0;
    if (rows <= MAX_FITTED_ROWS) {
        // With rows of 30 pixels and the header of 42, two rows are given the space of three: 42 +
        // 90 + 4 = 136. Twelve rows get 406, and thirteen take the other branch with 42 + 420 + 4
        // = 466.
        table_height = header_height + row_height * std::max(rows, 3) + 4;
        table_->setMinimumHeight(table_height);
    } else {
        table_height = header_height + row_height * SCROLLING_ROWS + 4;
        // A long table may be squeezed below its wanted height, as it scrolls anyway; a short one
        // has its full height as the minimum.
        table_->setMinimumHeight(0);
    }
    int height = 40 + 40 + table_height + 80 + 50 + outer.top() + outer.bottom();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // An available height of 1000 pixels limits the dialog to 800, the same limit that applies
    // when there is no screen to ask.
    height = std::min(height, screen ? int(screen->availableGeometry().height() * 0.8) : 800);
    resize(width, height);
}

} // namespace korvane
