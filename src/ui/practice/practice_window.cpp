#include "ui/practice/practice_window.h"
#include "ui/settings/default_apps_flow.h"

#include "audio/portaudio_alarm_player.h"
#include "core/database/store.h"
#include "core/logging.h"
#include "core/practice/effective_settings.h"
#include "core/preferences.h"
#include "core/utils/default_apps.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/help/help_menu.h"
#include "ui/practice/library_link.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/screen/screen_geometry.h"
#include "ui/style/style.h"
#include "window_management/desktop_window_manager.h"
#include "window_management/window_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace korvane {

namespace {

constexpr int STATUS_MESSAGE_MS = 4000;

QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The name an entry goes by: its asset's, else its collection's.
std::optional<QString> entry_name(const PlaylistItem& entry)
{
    if (entry.asset)
        return entry.asset->name;
    if (entry.collection)
        return entry.collection->name;
    return std::nullopt;
}

} // namespace

PracticeWindow::PracticeWindow(Store& store, WindowManager& window_manager,
                               std::unique_ptr<MetronomeEngine> metronome, QWidget* parent)
    : QMainWindow(parent)
    , store_(store)
    , wm_(window_manager)
    , settings_(prefs::open_scope(prefs::scope::PRACTICE_WINDOW))
    , identities_(store)
{
    setWindowTitle(QStringLiteral("Korvane - Practice Session"));
    resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);

    _build_menus_and_toolbar();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    apply_standard_margins(layout);
    splitter_ = new QSplitter(Qt::Horizontal, central);
    splitter_->addWidget(_build_playlists_pane());
    splitter_->addWidget(_build_items_pane());
    splitter_->addWidget(_build_notes_pane());
    splitter_->setSizes({200, 480, 320});
    layout->addWidget(splitter_, 2);
    controls_ = new PracticeControls(
        metronome ? std::move(metronome) : std::make_unique<MetronomeEngine>(44100, 4), central);
    layout->addWidget(controls_, 0);
    setCentralWidget(central);
    _connect_controls();

    locked_apps_ = prefs::load_locked_apps(*settings_);
    app_restore_delays_ = prefs::load_restore_settings(*settings_);
    if (auto* desktop = dynamic_cast<DesktopWindowManager*>(&wm_)) {
        // The manager opens collections itself and has no library of its own.
        desktop->set_collection_paths([&store](qint64 collection_id) {
            QStringList paths;
            for (const CollectionItem& member : store.get_collection_items(collection_id)) {
                if (member.asset)
                    paths << member.asset->path;
            }
            return paths;
        });
    }
    try {
        app_mapping_ = scan_library_for_apps(store_);
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("[KVA] Could not scan the library for file types: %1")
                                   .arg(error_text(error)));
    }
    _load_last_playlist();
}

PracticeWindow::~PracticeWindow()
{
    _save_pending_notes(NotesFailure::Log);
}

void PracticeWindow::_build_menus_and_toolbar()
{
    preferences_action_ = build_preferences_menu(this, [this] {
        if (open_settings_)
            open_settings_();
    });
    build_help_menu(
        this,
        [this] {
            if (library_)
                library_->show_quick_start();
        },
        [this] {
            if (check_updates_)
                check_updates_();
        });

    auto* toolbar = addToolBar(QStringLiteral("Practice"));
    toolbar->setObjectName(QStringLiteral("MainToolbar"));
    toolbar->setMovable(true);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    start_action_ = toolbar->addAction(style()->standardIcon(QStyle::SP_MediaPlay),
                                       QStringLiteral("Start Practice"));
    connect(start_action_, &QAction::triggered, this, &PracticeWindow::_on_start_practice_click);
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(start_action_))) {
        button->setObjectName(QStringLiteral("NavButton"));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setToolTip(QStringLiteral("Start the playlist from the selected item"));
    }
    add_toolbar_spacer(toolbar);
    toolbar->addSeparator();
    library_action_ = toolbar->addAction(QStringLiteral("Library"));
    connect(library_action_, &QAction::triggered, this, &PracticeWindow::_show_library);
    library_action_->setEnabled(false); // until the library window is linked
    if (QWidget* button = toolbar->widgetForAction(library_action_))
        button->setObjectName(QStringLiteral("NavButton"));
}

QWidget* PracticeWindow::_build_playlists_pane()
{
    auto* box = new QGroupBox(QStringLiteral("Playlists"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    playlists_list_ = new QListWidget(box);
    playlists_list_->setAccessibleName(QStringLiteral("Playlists"));
    playlists_list_->setAlternatingRowColors(true);
    playlists_list_->setSelectionMode(QAbstractItemView::SingleSelection);
    playlists_list_->setDragDropMode(QAbstractItemView::InternalMove);
    playlists_list_->setDefaultDropAction(Qt::MoveAction);
    layout->addWidget(playlists_list_);
    return box;
}

QWidget* PracticeWindow::_build_items_pane()
{
    auto* box = new QGroupBox(QStringLiteral("Playlist Items"));
    auto* layout = new QVBoxLayout(box);
    pl_items_model_ = new PracticePlaylistModel(store_, this, this);
    pl_items_view_ = new QTableView(box);
    pl_items_view_->setAccessibleName(QStringLiteral("Playlist Items"));
    pl_items_view_->setModel(pl_items_model_);
    pl_items_view_->setAlternatingRowColors(true);
    pl_items_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    pl_items_view_->setSelectionMode(QAbstractItemView::SingleSelection);
    pl_items_view_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    pl_items_view_->setMouseTracking(true);
    pl_items_view_->setIconSize(QSize(16, 16));
    pl_items_view_->setContextMenuPolicy(Qt::CustomContextMenu);
    pl_items_view_->verticalHeader()->setVisible(false);
    QHeaderView* header = pl_items_view_->horizontalHeader();
    header->setMinimumSectionSize(40);
    header->resizeSection(PracticePlaylistModel::NameColumn, 220);
    header->setSectionResizeMode(PracticePlaylistModel::NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(PracticePlaylistModel::TimeColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(PracticePlaylistModel::BpmColumn, QHeaderView::ResizeToContents);
    layout->addWidget(pl_items_view_);

    total_time_label_ = new QLabel(QStringLiteral("Total Time: 0 min"), box);
    total_time_label_->setObjectName(QStringLiteral("TotalTimeLabel"));
    total_time_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(total_time_label_);
    return box;
}

QWidget* PracticeWindow::_build_notes_pane()
{
    auto* box = new QGroupBox(QStringLiteral("Notes"));
    auto* layout = new QVBoxLayout(box);
    notes_edit_ = new QPlainTextEdit(box);
    notes_edit_->setAccessibleName(QStringLiteral("Notes"));
    notes_edit_->setPlaceholderText(QStringLiteral("Add notes for this practice item..."));
    layout->addWidget(notes_edit_);
    return box;
}

void PracticeWindow::_connect_controls()
{
    connect(playlists_list_, &QListWidget::currentRowChanged, this,
            &PracticeWindow::_on_playlist_row_changed);
    // A drag inside the list moves rows in its model.
    connect(playlists_list_->model(), &QAbstractItemModel::rowsMoved, this,
            &PracticeWindow::_on_playlists_reordered);
    connect(pl_items_view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PracticeWindow::_on_entry_row_changed);
    // A fresh listing drops the view's selection; the selected entry stays selected.
    connect(pl_items_model_, &QAbstractItemModel::modelReset, this, [this] {
        if (current_playlist_item_id_)
            _select_entry_if_listed(*current_playlist_item_id_);
    });
    connect(pl_items_view_, &QTableView::doubleClicked, this,
            &PracticeWindow::_on_entry_double_clicked);
    connect(pl_items_view_, &QWidget::customContextMenuRequested, this,
            &PracticeWindow::_on_entry_context_menu);
    connect(notes_edit_, &QPlainTextEdit::textChanged, this, &PracticeWindow::_on_notes_changed);
    notes_save_timer_ = new QTimer(this);
    notes_save_timer_->setSingleShot(true);
    notes_save_timer_->setInterval(NOTES_SAVE_DELAY_MS);
    connect(notes_save_timer_, &QTimer::timeout, this, [this] { _save_pending_notes(); });
    connect(controls_, &PracticeControls::duration_changed, this,
            &PracticeWindow::_on_duration_changed);
    connect(controls_, &PracticeControls::save_requested, this,
            &PracticeWindow::_save_metronome_settings);
    connect(controls_, &PracticeControls::message, this,
            [this](const QString& text) { statusBar()->showMessage(text, STATUS_MESSAGE_MS); });
}

void PracticeWindow::set_library_link(LibraryLink* library)
{
    library_ = library;
    library_action_->setEnabled(library_ != nullptr);
}

void PracticeWindow::set_settings_opener(std::function<void()> open_settings)
{
    open_settings_ = std::move(open_settings);
    preferences_action_->setEnabled(bool(open_settings_));
}

// --- Playlists ---------------------------------------------------------------------------------

void PracticeWindow::_load_last_playlist()
{
    try {
        _populate_playlists();
        const int last = prefs::read(*settings_, prefs::LAST_PLAYLIST_ID);
        if (last != 0 && store_.get_playlist(last))
            _load_playlist(last);
    } catch (const std::exception& error) {
        logging::console_print(
            QStringLiteral("[KVA] Could not load the last playlist: %1").arg(error_text(error)));
    }
}

void PracticeWindow::_populate_playlists()
{
    const QSignalBlocker blocker(playlists_list_);
    playlists_list_->clear();
    std::vector<Playlist> playlists;
    try {
        playlists = store_.list_playlists();
    } catch (const std::exception& error) {
        logging::console_print(
            QStringLiteral("[KVA] Could not read the playlists: %1").arg(error_text(error)));
        return;
    }
    for (const Playlist& playlist : playlists) {
        auto* row = new QListWidgetItem(playlist.name, playlists_list_);
        row->setData(Qt::UserRole, playlist.id);
        row->setToolTip(playlist.name);
        if (current_playlist_id_ == playlist.id)
            playlists_list_->setCurrentItem(row);
    }
}

void PracticeWindow::_on_playlist_row_changed(int row)
{
    const QListWidgetItem* item = playlists_list_->item(row);
    if (!item)
        return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    if (id != 0 && current_playlist_id_ != id)
        _load_playlist(id);
}

void PracticeWindow::_on_playlists_reordered()
{
    std::vector<qint64> ids;
    for (int row = 0; row < playlists_list_->count(); ++row)
        ids.push_back(playlists_list_->item(row)->data(Qt::UserRole).toLongLong());
    try {
        store_.reorder_playlists(ids);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Reordering Playlists"),
                       QStringLiteral("The new order could not be saved:"), error_text(error));
        // Show the order that is stored, after the drop has finished.
        QTimer::singleShot(0, this, &PracticeWindow::_populate_playlists);
        return;
    }
    if (library_)
        library_->refresh_playlists();
}

void PracticeWindow::_load_playlist(qint64 playlist_id, bool preserve_selection)
{
    const std::optional<qint64> remembered =
        preserve_selection ? current_playlist_item_id_ : std::nullopt;
    current_playlist_id_ = playlist_id;
    try {
        if (!store_.get_playlist(playlist_id))
            return;
        {
            const QSignalBlocker blocker(playlists_list_);
            for (int row = 0; row < playlists_list_->count(); ++row) {
                if (playlists_list_->item(row)->data(Qt::UserRole).toLongLong() == playlist_id)
                    playlists_list_->setCurrentRow(row);
            }
        }
        pl_items_model_->set_playlist(playlist_id);
        _update_total_time();
        if (pl_items_model_->rowCount() == 0) {
            // Nothing of the previous playlist may stay selected.
            _clear_current_entry();
            controls_->reset();
        } else {
            _select_entry(remembered);
        }
        prefs::write(*settings_, prefs::LAST_PLAYLIST_ID, playlist_id);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Loading Playlist"),
                       QStringLiteral("The playlist could not be loaded:"), error_text(error));
    }
}

void PracticeWindow::refresh_current_playlist()
{
    if (!current_playlist_id_)
        return;
    std::optional<Playlist> playlist;
    try {
        playlist = store_.get_playlist(*current_playlist_id_);
    } catch (const std::exception& error) {
        logging::console_print(
            QStringLiteral("[KVA] Could not read the playlist: %1").arg(error_text(error)));
        return;
    }
    if (playlist && !playlist->archived) {
        _load_playlist(playlist->id);
        return;
    }
    // Deleted or archived in the library window: none of its entries may stay to be practised.
    current_playlist_id_.reset();
    pl_items_model_->set_playlist(std::nullopt);
    _update_total_time();
    _clear_current_entry();
    controls_->reset();
}

// --- Entries -----------------------------------------------------------------------------------

void PracticeWindow::_select_row(int row)
{
    const QModelIndex index = pl_items_model_->index(row, 0);
    pl_items_view_->setCurrentIndex(index);
    pl_items_view_->selectRow(row);
}

std::optional<int> PracticeWindow::_row_of(qint64 entry_id) const
{
    const auto& items = pl_items_model_->items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == entry_id)
            return int(i);
    }
    return std::nullopt;
}

void PracticeWindow::_select_entry_if_listed(qint64 entry_id)
{
    if (const std::optional<int> row = _row_of(entry_id))
        _select_row(*row);
}

// Selects the row of that entry, or the first row when it is not listed.
void PracticeWindow::_select_entry(std::optional<qint64> entry_id)
{
    const int row = entry_id ? _row_of(*entry_id).value_or(0) : 0;
    if (row < pl_items_model_->rowCount())
        _select_row(row);
}

std::optional<int> PracticeWindow::_row_of_current_entry() const
{
    if (current_playlist_item_id_) {
        if (const std::optional<int> row = _row_of(*current_playlist_item_id_))
            return row;
    }
    const QModelIndex current = pl_items_view_->currentIndex();
    if (current.isValid())
        return current.row();
    return std::nullopt;
}

void PracticeWindow::_on_entry_row_changed(const QModelIndex& current)
{
    if (!current.isValid())
        return;
    const std::optional<PlaylistItem> entry = pl_items_model_->item_at(current.row());
    if (!entry)
        return;
    current_playlist_item_id_ = entry->id;
    current_item_ = entry;
    controls_->fill_from(*entry);
    _load_notes();
}

void PracticeWindow::_clear_current_entry()
{
    current_playlist_item_id_.reset();
    current_item_.reset();
    _load_notes();
}

void PracticeWindow::_on_entry_double_clicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (current_item_ && controls_->is_dirty()) {
        // Practice starts with what is stored, not with unsaved tempo changes.
        controls_->revert_metronome_to(*current_item_);
    }
    _on_start_practice_click();
}

void PracticeWindow::_on_entry_context_menu(const QPoint& position)
{
    const QModelIndex index = pl_items_view_->indexAt(position);
    const std::optional<PlaylistItem> entry =
        index.isValid() ? pl_items_model_->item_at(index.row()) : std::nullopt;
    if (!entry)
        return;
    QMenu menu(this);
    const QAction* remove = menu.addAction(QStringLiteral("Remove from Playlist"));
    if (menu.exec(pl_items_view_->viewport()->mapToGlobal(position)) == remove)
        _remove_entry(*entry);
}

void PracticeWindow::_remove_entry(const PlaylistItem& entry)
{
    const QString name = entry.collection ? entry.collection->name
                         : entry.asset    ? entry.asset->name
                                          : QStringLiteral("Unknown");
    if (!ask_yes_no(this, QStringLiteral("Remove Item"),
                    QStringLiteral("Remove '%1' from this playlist?").arg(name)))
        return;
    try {
        store_.delete_playlist_items({entry.id});
        if (current_playlist_id_)
            pl_items_model_->set_playlist(current_playlist_id_);
        else
            pl_items_model_->refresh();
        _update_total_time();
        if (current_playlist_item_id_ == entry.id)
            _clear_current_entry();
        else
            _select_entry(current_playlist_item_id_);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Removing Item"),
                       QStringLiteral("An error occurred:"), error_text(error));
    }
}

void PracticeWindow::navigate_playlist_relative(int offset)
{
    const int count = pl_items_model_->rowCount();
    if (!current_playlist_id_ || count == 0)
        return;
    const std::optional<int> current = _row_of_current_entry();
    if (!current) {
        if (offset > 0)
            _select_row(0);
        return;
    }
    const int target = *current + offset;
    if (target < 0 || target >= count)
        return;
    _select_row(target);
    QCoreApplication::processEvents();
}

std::optional<QString> PracticeWindow::get_playlist_item_name(int offset) const
{
    const std::optional<int> current = _row_of_current_entry();
    if (!current)
        return std::nullopt;
    const std::optional<PlaylistItem> entry = pl_items_model_->item_at(*current + offset);
    return entry ? entry_name(*entry) : std::nullopt;
}

std::optional<PlaylistItem> PracticeWindow::entry_beside(qint64 entry_id, int offset)
{
    const std::optional<int> row = _row_of(entry_id);
    return row ? pl_items_model_->item_at(*row + offset) : std::nullopt;
}

bool PracticeWindow::select_entry(qint64 entry_id)
{
    const std::optional<int> row = _row_of(entry_id);
    if (!row)
        return false;
    _select_row(*row);
    QCoreApplication::processEvents();
    return current_playlist_item_id_ == entry_id;
}

void PracticeWindow::launch_timer_later(std::unique_ptr<QProgressDialog> progress)
{
    // The asking timer is destroyed by the launch, so the launch waits until its slot returned;
    // the progress box closes once the new timer is up.
    QTimer::singleShot(0, this, [this, box = progress.release()] {
        _launch_timer(prefs::read(*settings_, prefs::TIMER_AUTO_START_WITH_METRONOME),
                      prefs::read(*settings_, prefs::TIMER_AUTO_START_ON_ITEM_LAUNCH), box);
    });
}

void PracticeWindow::entry_asset_switched(const PlaylistItem& fresh)
{
    current_playlist_item_id_ = fresh.id;
    current_item_ = fresh;
    if (current_playlist_id_)
        _load_playlist(*current_playlist_id_, true);
    _select_entry(fresh.id);
}

std::optional<LayoutCaptureSources> PracticeWindow::layout_capture_sources()
{
    LayoutCaptureSources sources{&wm_, app_mapping_, {}, get_default_browser};
    for (auto it = locked_apps_.cbegin(); it != locked_apps_.cend(); ++it)
        sources.locked_apps[it.key()] = it.value().toString();
    return sources;
}

TimerServices PracticeWindow::_timer_services()
{
    TimerServices services = make_timer_services_ ? make_timer_services_() : TimerServices();
    services.owner = this;
    if (!services.alarm) {
        if (!alarm_)
            alarm_ = make_alarm_player();
        services.alarm = alarm_.get();
    }
    return services;
}

void PracticeWindow::replace_current_item(const PlaylistItem& item)
{
    if (current_playlist_item_id_ == item.id)
        current_item_ = item;
}

void PracticeWindow::refresh_playlist_items()
{
    pl_items_model_->refresh();
    _update_total_time();
    _select_entry(current_playlist_item_id_);
}

void PracticeWindow::show_default_apps_dialog(QWidget* parent, const QStringList& new_extensions)
{
    app_choices::AppMaps maps{app_mapping_, locked_apps_, app_restore_delays_};
    run_default_apps_dialog(
        parent, store_, *settings_, maps, choose_app_,
        [this](const QString& text, int ms) { show_status(text, ms); }, new_extensions);
    app_mapping_ = maps.scanned;
    locked_apps_ = maps.locked;
    app_restore_delays_ = maps.delays;
}

void PracticeWindow::show_status(const QString& text, int milliseconds)
{
    statusBar()->showMessage(text, milliseconds);
}

app_choices::NewFileTypes PracticeWindow::rescan_for_new_file_types()
{
    app_choices::AppMaps maps{app_mapping_, locked_apps_, app_restore_delays_};
    const app_choices::NewFileTypes found = app_choices::rescan_for_new_file_types(store_, maps);
    app_mapping_ = std::move(maps.scanned);
    return found;
}

void PracticeWindow::return_from_timer()
{
    showNormal();
    raise();
    activateWindow();
}

// --- Notes and practice settings ---------------------------------------------------------------

void PracticeWindow::_load_notes()
{
    _save_pending_notes();
    const QSignalBlocker blocker(notes_edit_);
    if (!current_item_) {
        notes_edit_->clear();
        return;
    }
    const PlaylistItem& entry = *current_item_;
    std::optional<QString> notes;
    try {
        // Read afresh: another playlist may have changed the notes of the same asset.
        if (entry.asset) {
            if (const auto asset = store_.get_asset(entry.asset->id))
                notes = asset->notes;
        } else if (entry.collection) {
            if (const auto collection = store_.get_collection(entry.collection->id))
                notes = collection->notes;
        }
    } catch (const std::exception& error) {
        logging::console_print(
            QStringLiteral("[KVA] Could not read notes: %1").arg(error_text(error)));
    }
    notes_edit_->setPlainText(notes.value_or(QString()));
}

void PracticeWindow::_on_notes_changed()
{
    if (!current_item_ || (!current_item_->asset && !current_item_->collection))
        return;
    // Every keystroke would otherwise wait for the disk; the text is written once typing pauses.
    pending_notes_ = current_item_->asset ? NotesOwner{true, current_item_->asset->id}
                                          : NotesOwner{false, current_item_->collection->id};
    notes_save_timer_->start();
}

void PracticeWindow::_save_pending_notes(NotesFailure on_failure)
{
    notes_save_timer_->stop();
    if (!pending_notes_)
        return;
    const NotesOwner owner = *std::exchange(pending_notes_, std::nullopt);
    const QString text = notes_edit_->toPlainText();
    try {
        if (owner.is_asset)
            store_.update_asset_notes(owner.id, text);
        else
            store_.update_collection_notes(owner.id, text);
    } catch (const std::exception& error) {
        if (on_failure == NotesFailure::Log)
            logging::console_print(
                QStringLiteral("[KVA] Could not save notes: %1").arg(error_text(error)));
        else
            show_error_box(this, QStringLiteral("Error Saving Notes"),
                           QStringLiteral("The notes could not be saved:"), error_text(error));
    }
}

void PracticeWindow::_on_duration_changed(int minutes)
{
    if (!current_playlist_item_id_)
        return;
    const qint64 entry_id = *current_playlist_item_id_;
    try {
        store_.update_playlist_item_time(entry_id, minutes);
        const QModelIndex current = pl_items_view_->currentIndex();
        if (current.isValid()) {
            const QModelIndex cell =
                pl_items_model_->index(current.row(), PracticePlaylistModel::TimeColumn);
            emit pl_items_model_->dataChanged(cell, cell, {Qt::DisplayRole});
        }
        // A fresh listing, so that the total counts the new time; selecting the entry again
        // reloads every control from what is stored.
        pl_items_model_->refresh();
        _update_total_time();
        _select_entry(entry_id);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Saving Time"),
                       QStringLiteral("The practice time could not be saved:"), error_text(error));
    }
}

void PracticeWindow::_update_total_time()
{
    int total = 0;
    for (const PlaylistItem& entry : pl_items_model_->items())
        total += entry.settings.practice_time.value_or(0);
    total_time_label_->setText(QStringLiteral("Total Time: %1 min").arg(total));
}

void PracticeWindow::set_duration_control(int minutes)
{
    controls_->spin_minutes()->setValue(minutes);
}

void PracticeWindow::set_bpm_control(int bpm)
{
    controls_->spin_bpm()->setValue(bpm);
}

void PracticeWindow::show_warning(const QString& title, const QString& text)
{
    QMessageBox::warning(this, title, text);
}

void PracticeWindow::_save_metronome_settings()
{
    if (!current_item_)
        return;
    const PlaylistItem entry = *current_item_;
    if (!entry.asset && !entry.collection)
        return;
    try {
        save_entry_metronome(store_, entry, controls_->bpm(), controls_->subdivision_key());
        save_entry_time_signature(store_, entry, controls_->time_signature());
        pl_items_model_->refresh();
        _select_entry(entry.id);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Saving Metronome Settings"),
                       QStringLiteral("The metronome settings could not be saved:"),
                       error_text(error));
        return;
    }
    controls_->show_saved();
}

// --- Window ------------------------------------------------------------------------------------

void PracticeWindow::_show_library()
{
    if (!library_)
        return;
    library_->show_library(current_playlist_id_);
    showMinimized();
}

void PracticeWindow::_save_window_state()
{
    _save_pending_notes();
    prefs::write(*settings_, prefs::PRACTICE_WINDOW_GEOMETRY, saveGeometry());
    prefs::write(*settings_, prefs::PRACTICE_SPLITTER_STATE, splitter_->saveState());
    settings_->sync();
}

void PracticeWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    const QByteArray geometry = prefs::read_bytes(*settings_, prefs::PRACTICE_WINDOW_GEOMETRY);
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    ensure_geometry_on_screen(this, DEFAULT_WIDTH, DEFAULT_HEIGHT);
    const QByteArray splitter = prefs::read_bytes(*settings_, prefs::PRACTICE_SPLITTER_STATE);
    if (!splitter.isEmpty())
        splitter_->restoreState(splitter);
    // Playlists created or renamed in the library window appear.
    _populate_playlists();
}

void PracticeWindow::hideEvent(QHideEvent* event)
{
    // Going to practice hides the window; the user's resizing must survive that too.
    _save_window_state();
    QMainWindow::hideEvent(event);
}

void PracticeWindow::closeEvent(QCloseEvent* event)
{
    _save_window_state();
    if (timer_dialog_)
        timer_dialog_->close();
    if (library_)
        library_->hide_library();
    controls_->stop_metronome();
    event->accept();
    QCoreApplication::quit();
}

void PracticeWindow::enterEvent(QEnterEvent* event)
{
    // Tooltips and first clicks work while another application has the focus.
    activateWindow();
    QMainWindow::enterEvent(event);
}

} // namespace korvane
