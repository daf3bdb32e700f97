#include "ui/library/playlist_archive_window.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/library/tag_filter.h"
#include "ui/models/playlist_list_model.h"
#include "ui/screen/screen_geometry.h"
#include "ui/style/style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace korvane {

namespace {

constexpr int STATUS_MILLISECONDS = 3000;
const QColor HIGHLIGHT(255, 255, 150);
const QString NO_PLAYLIST = QStringLiteral("No playlist selected");

QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

QLabel* named_label(const QString& text, const QString& object_name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(object_name);
    return label;
}

// The style sheet's item rule (padding, border) makes the style skip an item's own background, so
// the highlight is painted here beneath the text.
class HighlightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QBrush>())
            painter->fillRect(option.rect, background.value<QBrush>());
        QStyledItemDelegate::paint(painter, option, index);
    }
};

} // namespace

PlaylistArchiveWindow::PlaylistArchiveWindow(Store& store, QWidget* parent)
    : QDialog(parent)
    , store_(store)
{
    setWindowTitle(QStringLiteral("Playlist Archive"));
    resize(cap_size_to_screen(this, 900, 600));

    auto* layout = new QVBoxLayout(this);
    apply_standard_margins(layout, 12, 8);
    layout->addWidget(
        named_label(QStringLiteral("Archived Playlists"), QStringLiteral("SectionTitle"), this));

    auto* filter_row = new QHBoxLayout;
    filter_row->addStretch(1);
    search_box_ = new QLineEdit(this);
    search_box_->setAccessibleName(QStringLiteral("Search archived playlists"));
    search_box_->setPlaceholderText(QStringLiteral("Search archived playlists..."));
    search_box_->setClearButtonEnabled(true);
    filter_row->addWidget(search_box_);
    auto* type_label = new QLabel(QStringLiteral("Type:"), this);
    filter_row->addWidget(type_label);
    file_type_combo_ = new QComboBox(this);
    file_type_combo_->setAccessibleName(QStringLiteral("File type"));
    file_type_combo_->setMinimumWidth(120);
    type_label->setBuddy(file_type_combo_);
    filter_row->addWidget(file_type_combo_);
    filter_row->addWidget(new QLabel(QStringLiteral("Tags:"), this));
    tag_filter_ = new TagFilterWidget(store_, this, false);
    filter_row->addWidget(tag_filter_);
    layout->addLayout(filter_row);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(_build_playlists_side());
    splitter->addWidget(_build_items_side());
    splitter->setSizes({280, 620});
    layout->addWidget(splitter, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(search_box_, &QLineEdit::textChanged, this, &PlaylistArchiveWindow::on_filter_changed);
    connect(file_type_combo_, &QComboBox::currentIndexChanged, this,
            &PlaylistArchiveWindow::on_filter_changed);
    connect(tag_filter_, &TagFilterWidget::filter_changed, this,
            &PlaylistArchiveWindow::on_filter_changed);
    connect(playlist_list_, &QListView::clicked, this,
            &PlaylistArchiveWindow::on_playlist_selected);
    connect(playlist_list_, &QListView::customContextMenuRequested, this,
            &PlaylistArchiveWindow::show_context_menu);

    refresh_list();
}

PlaylistArchiveWindow::~PlaylistArchiveWindow() = default;

QWidget* PlaylistArchiveWindow::_build_playlists_side()
{
    auto* side = new QWidget(this);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    name_label_ = named_label(NO_PLAYLIST, QStringLiteral("SectionTitle"), side);
    layout->addWidget(name_label_);
    playlist_model_ = new PlaylistListModel(store_, true, this);
    playlist_list_ = new QListView(side);
    playlist_list_->setAccessibleName(QStringLiteral("Archived playlists"));
    playlist_list_->setModel(playlist_model_);
    playlist_list_->setAlternatingRowColors(true);
    playlist_list_->setIconSize(QSize(16, 16));
    playlist_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    playlist_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    playlist_list_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(playlist_list_, 1);
    count_label_ = named_label(QString(), QStringLiteral("StatusLabel"), side);
    layout->addWidget(count_label_);
    return side;
}

QWidget* PlaylistArchiveWindow::_build_items_side()
{
    auto* side = new QWidget(this);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        named_label(QStringLiteral("Playlist Items"), QStringLiteral("SectionTitle"), side));
    items_list_ = new QListWidget(side);
    items_list_->setAccessibleName(QStringLiteral("Archived playlist items"));
    items_list_->setSelectionMode(QAbstractItemView::NoSelection);
    items_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    items_list_->setItemDelegate(new HighlightDelegate(items_list_));
    layout->addWidget(items_list_, 1);
    item_count_label_ =
        named_label(QStringLiteral("0 items"), QStringLiteral("ItemCountLabel"), side);
    layout->addWidget(item_count_label_);
    return side;
}

void PlaylistArchiveWindow::refresh_list()
{
    playlist_model_->refresh();
    archive_ = read_archive(store_, playlist_model_->playlists());
    current_playlist_id_.reset();
    items_list_->clear();
    name_label_->setText(NO_PLAYLIST);
    item_count_label_->setText(QStringLiteral("0 items"));
    {
        // One application of the (then empty) filters below, not one per control.
        const QSignalBlocker search_blocker(search_box_);
        const QSignalBlocker type_blocker(file_type_combo_);
        const QSignalBlocker tag_blocker(tag_filter_);
        search_box_->clear();
        file_type_combo_->setCurrentIndex(0);
        tag_filter_->refresh();
    }
    filters_ = LibraryFilters{};
    refresh_file_types();
    apply_filters();
}

void PlaylistArchiveWindow::refresh_file_types()
{
    refill_file_type_combo(*file_type_combo_, archive_file_types(archive_));
}

void PlaylistArchiveWindow::on_filter_changed()
{
    filters_.search_text = search_box_->text().trimmed().toLower();
    filters_.file_type = file_type_combo_->currentData().toString();
    filters_.tags = tag_filter_->get_active_filters();
    apply_filters();
}

void PlaylistArchiveWindow::apply_filters()
{
    for (std::size_t row = 0; row < archive_.size(); ++row) {
        playlist_list_->setRowHidden(static_cast<int>(row),
                                     !archive_playlist_matches(archive_[row], filters_));
    }
    update_playlist_count();
    if (current_playlist_id_)
        _show_entries(*current_playlist_id_);
}

void PlaylistArchiveWindow::update_playlist_count()
{
    const int total = static_cast<int>(archive_.size());
    if (filters_.active()) {
        int visible = 0;
        for (int row = 0; row < total; ++row)
            visible += playlist_list_->isRowHidden(row) ? 0 : 1;
        count_label_->setText(QStringLiteral("Showing %1 of %2 playlists").arg(visible).arg(total));
    } else if (total == 0) {
        count_label_->setText(QStringLiteral("No archived playlists"));
    } else if (total == 1) {
        count_label_->setText(QStringLiteral("1 playlist"));
    } else {
        count_label_->setText(QStringLiteral("%1 playlists").arg(total));
    }
}

void PlaylistArchiveWindow::on_playlist_selected(const QModelIndex& index)
{
    if (const std::optional<Playlist> playlist = playlist_model_->playlist_at(index.row()))
        _show_entries(playlist->id);
}

void PlaylistArchiveWindow::_show_entries(qint64 playlist_id)
{
    const auto shown = std::find_if(archive_.cbegin(), archive_.cend(), [&](const auto& archived) {
        return archived.playlist.id == playlist_id;
    });
    if (shown == archive_.cend())
        return;
    current_playlist_id_ = playlist_id;
    name_label_->setText(QStringLiteral("Playlist: ") + shown->playlist.name);
    items_list_->clear();
    int number = 0;
    for (const ArchiveEntry& entry : shown->entries) {
        auto* line = new QListWidgetItem(archive_entry_line(entry, ++number), items_list_);
        if (archive_entry_highlighted(entry, filters_)) {
            line->setBackground(HIGHLIGHT);
            QFont bold = line->font();
            bold.setBold(true);
            line->setFont(bold);
        }
    }
    item_count_label_->setText(QStringLiteral("%1 item(s)").arg(number));
}

std::vector<Playlist> PlaylistArchiveWindow::selected_playlists() const
{
    QModelIndexList rows = playlist_list_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<Playlist> playlists;
    for (const QModelIndex& index : rows) {
        if (playlist_list_->isRowHidden(index.row()))
            continue;
        if (std::optional<Playlist> playlist = playlist_model_->playlist_at(index.row()))
            playlists.push_back(std::move(*playlist));
    }
    return playlists;
}

void PlaylistArchiveWindow::show_context_menu(const QPoint& position)
{
    const std::vector<Playlist> playlists = selected_playlists();
    if (playlists.empty())
        return;
    const bool one = playlists.size() == 1;
    const QString count = QString::number(playlists.size());
    QMenu menu(this);
    QAction* restore =
        menu.addAction(one ? QStringLiteral("Restore '%1'").arg(playlists.front().name)
                           : QStringLiteral("Restore %1 Playlists").arg(count));
    menu.addSeparator();
    QAction* remove =
        menu.addAction(one ? QStringLiteral("Delete '%1' Permanently").arg(playlists.front().name)
                           : QStringLiteral("Delete %1 Playlists Permanently").arg(count));
    QAction* chosen = menu.exec(playlist_list_->viewport()->mapToGlobal(position));
    if (chosen == restore)
        restore_playlists(playlists);
    else if (chosen == remove)
        delete_playlists_permanently(playlists);
}

void PlaylistArchiveWindow::restore_playlists(const std::vector<Playlist>& playlists)
{
    if (playlists.empty())
        return;
    const int count = static_cast<int>(playlists.size());
    if (count > 1 && !ask_yes_no(this, QStringLiteral("Restore Playlists"),
                                 QStringLiteral("Restore %1 selected playlists?").arg(count), true))
        return;
    int restored = 0;
    try {
        for (const Playlist& playlist : playlists) {
            store_.restore_playlist(playlist.id);
            ++restored;
        }
        refresh_list();
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Restoring Playlists"),
                       QStringLiteral("An error occurred while restoring the playlists:"),
                       error_text(error));
        _reset_after_failure();
    }
    // Those restored before a failure are back in the library all the same.
    if (restored > 0)
        emit playlist_restored();
    if (restored == count) {
        _show_status(count == 1
                         ? QStringLiteral("Restored playlist '%1'").arg(playlists.front().name)
                         : QStringLiteral("Restored %1 playlists").arg(count));
    }
}

void PlaylistArchiveWindow::delete_playlists_permanently(const std::vector<Playlist>& playlists)
{
    if (playlists.empty())
        return;
    const int count = static_cast<int>(playlists.size());
    const QString question =
        count == 1 ? QStringLiteral("Permanently delete playlist '%1'?").arg(playlists.front().name)
                   : QStringLiteral("Permanently delete %1 selected playlists?").arg(count);
    if (!ask_yes_no(this, QStringLiteral("Delete Permanently"),
                    question + QStringLiteral("\n\nThis cannot be undone.")))
        return;
    try {
        for (const Playlist& playlist : playlists)
            store_.delete_playlist(playlist.id);
        refresh_list();
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Deleting Playlists"),
                       QStringLiteral("An error occurred while deleting the playlists:"),
                       error_text(error));
        _reset_after_failure();
        return;
    }
    _show_status(
        count == 1 ? QStringLiteral("Permanently deleted playlist '%1'").arg(playlists.front().name)
                   : QStringLiteral("Permanently deleted %1 playlists").arg(count));
}

// After a failed command the list shows what the store holds now, if it can still be read.
void PlaylistArchiveWindow::_reset_after_failure()
{
    try {
        refresh_list();
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("[KVA] Could not read the archived playlists: %1")
                                   .arg(error_text(error)));
    }
}

void PlaylistArchiveWindow::_show_status(const QString& text)
{
    if (auto* main_window = qobject_cast<QMainWindow*>(parentWidget()))
        main_window->statusBar()->showMessage(text, STATUS_MILLISECONDS);
}

void show_playlist_archive(Store& store, QWidget* parent, const std::function<void()>& on_restored)
{
    try {
        PlaylistArchiveWindow window(store, parent);
        QObject::connect(&window, &PlaylistArchiveWindow::playlist_restored, &window,
                         [&on_restored] {
                             if (on_restored)
                                 on_restored();
                         });
        window.exec();
    } catch (const std::exception& error) {
        show_error_box(parent, QStringLiteral("Error Opening Archive"),
                       QStringLiteral("The archived playlists could not be read:"),
                       error_text(error));
    }
}

} // namespace korvane
