#pragma once

#include "core/database/records.h"
#include "ui/library/archive_filters.h"
#include "ui/library/library_filters.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;

namespace korvane {

class PlaylistListModel;
class Store;
class TagFilterWidget;

// The archived playlists, filtered by name, entry name, file type and tags, with the entries of
// the one clicked; restores them or deletes them for good. Status messages go to the parent's
// status bar when the parent is a main window.
class PlaylistArchiveWindow : public QDialog {
    Q_OBJECT

public:
    // Reads the archive; store errors reach the caller (see show_playlist_archive).
    PlaylistArchiveWindow(Store& store, QWidget* parent);
    ~PlaylistArchiveWindow() override;

    // Rebuilds the type choices from the archive as last read; keeps the chosen type if offered.
    void refresh_file_types();
    void on_filter_changed();
    void apply_filters();
    void update_playlist_count();
    // Rereads the archive and clears the filters and the entries shown. Store errors reach the
    // caller.
    void refresh_list();
    void on_playlist_selected(const QModelIndex& index);
    // `position` in the list's viewport. Acts on the selected playlists wherever it opens.
    void show_context_menu(const QPoint& position);
    void restore_playlists(const std::vector<Playlist>& playlists);
    void delete_playlists_permanently(const std::vector<Playlist>& playlists);

    // The selected playlists that the filters leave visible, top to bottom.
    std::vector<Playlist> selected_playlists() const;

    QLineEdit* search_box() const { return search_box_; }
    QComboBox* file_type_combo() const { return file_type_combo_; }
    TagFilterWidget* tag_filter() const { return tag_filter_; }
    QListView* playlist_list() const { return playlist_list_; }
    QListWidget* items_list() const { return items_list_; }
    QLabel* name_label() const { return name_label_; }
    QLabel* count_label() const { return count_label_; }
    QLabel* item_count_label() const { return item_count_label_; }

signals:
    void playlist_restored();

private:
    QWidget* _build_playlists_side();
    QWidget* _build_items_side();
    void _show_entries(qint64 playlist_id);
    void _reset_after_failure();
    void _show_status(const QString& text);

    Store& store_;
    std::vector<ArchivedPlaylist> archive_; // one per row of the list
    std::optional<qint64> current_playlist_id_;
    LibraryFilters filters_;

    QLineEdit* search_box_ = nullptr;
    QComboBox* file_type_combo_ = nullptr;
    TagFilterWidget* tag_filter_ = nullptr;
    PlaylistListModel* playlist_model_ = nullptr;
    QListView* playlist_list_ = nullptr;
    QListWidget* items_list_ = nullptr;
    QLabel* name_label_ = nullptr;
    QLabel* count_label_ = nullptr;
    QLabel* item_count_label_ = nullptr;
};

// Shows the archive modally over `parent`; `on_restored` (which must not throw: it runs inside
// the dialog's event loop) runs whenever playlists came back. A store failure while opening is
// shown in an error box.
void show_playlist_archive(Store& store, QWidget* parent, const std::function<void()>& on_restored);

} // namespace korvane
