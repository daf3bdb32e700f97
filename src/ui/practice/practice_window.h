#pragma once

#include "core/database/records.h"
#include "core/utils/app_choices.h"
#include "core/utils/app_tables.h"
#include "practice/entry_launcher.h"
#include "practice/layout_restore.h"
#include "ui/practice/practice_controls.h"
#include "ui/practice/practice_model_owner.h"
#include "ui/settings/default_apps_dialog.h"
#include "ui/timer/timer_dialog.h"
#include "ui/timer/timer_owner.h"
#include "window_management/app_identity_memory.h"

#include <QMainWindow>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QSettings;
class QSlider;
class QSpinBox;
class QSplitter;
class QTimer;
class QTableView;
class QToolButton;

namespace korvane {

class AlarmPlayer;
class LibraryLink;
class PracticePlaylistModel;
class Store;
class WindowManager;

// What a practice run waits, polls and opens files with. Empty members: the steady clock, the
// event loop, QTimers and the system's launcher.
struct PracticeRunServices {
    const Clock* clock = nullptr;
    Waiter* waiter = nullptr;
    std::function<std::unique_ptr<TickSource>()> restore_ticks;
    FileOpener open_file;
};

// The main window of a practice session: the active playlists, the entries of the loaded one
// with their practice time and tempo, notes per asset or collection, and the bottom row that
// holds the next run's duration and metronome settings with a metronome of its own.
class PracticeWindow : public QMainWindow, public PracticeModelOwner, public TimerOwner {
    Q_OBJECT

public:
    static constexpr int DEFAULT_WIDTH = 1000;
    static constexpr int DEFAULT_HEIGHT = 700;
    // Typing in the notes is written this long after the last keystroke.
    static constexpr int NOTES_SAVE_DELAY_MS = 300;

    // `metronome` is the standalone metronome (tests pass one on a silent output); by default it
    // plays through the default audio device.
    PracticeWindow(Store& store, WindowManager& window_manager,
                   std::unique_ptr<MetronomeEngine> metronome = {}, QWidget* parent = nullptr);
    ~PracticeWindow() override;

    // Links made after construction.
    void set_library_link(LibraryLink* library);
    void set_settings_opener(std::function<void()> open_settings);
    void set_update_checker(std::function<void()> check_now)
    {
        check_updates_ = std::move(check_now);
    }

    // The loaded playlist and the selected entry.
    std::optional<qint64> current_playlist_id() const { return current_playlist_id_; }
    std::optional<qint64> current_playlist_item_id() const { return current_playlist_item_id_; }
    const std::optional<PlaylistItem>& current_item() const { return current_item_; }

    // Reloads the loaded playlist and selects its first entry; a playlist that was deleted or
    // archived meanwhile is dropped and nothing stays loaded.
    void refresh_current_playlist();
    // Loads the playlist; with preserve_selection the selected entry stays selected when it is
    // still listed. A playlist that no longer exists loads nothing.
    void _load_playlist(qint64 playlist_id, bool preserve_selection = false);
    // Refills the playlists sidebar; never loads a playlist.
    void _populate_playlists();
    // Moves the selection by `offset` entries (no wrap-around) and lets the selection settle.
    void navigate_playlist_relative(int offset);
    // The name of the entry `offset` rows from the selected one, if there is one.
    std::optional<QString> get_playlist_item_name(int offset) const;
    // "Start Practice" and a double-click on an entry: the timer of the selected entry comes up
    // compact; the entry's own timer is shown again, another entry's is replaced.
    void _on_start_practice_click();
    // Opens the current entry (after putting the previous one's applications away), restores its
    // saved layout and brings up a new compact timer; the previous timer window is destroyed.
    // `progress` is a box the caller opened, which the launch takes over.
    void _launch_timer(bool with_metronome = false, bool start_immediately = false,
                       QProgressDialog* progress = nullptr);
    // Resume: the bottom row's tempo, division and time signature play in the live timer; they
    // stay unsaved here.
    void _update_timer_settings();
    void _start_timer_dialog_now(bool with_metronome);
    // The completion action of a launch's layout restore.
    void _maybe_autostart_after_restore(bool with_metronome, bool start_immediately);
    void set_run_services(PracticeRunServices services) { run_services_ = std::move(services); }
    // The applications the last opened entry brought, put away when the next one opens.
    const std::set<QString>& last_opened_apps() const { return last_opened_apps_; }
    // The restore still running, if any (the latest one started).
    LayoutRestore* current_restore() const;
    // The timer window of the last launch (closed timers stay, hidden, for a resume).
    TimerDialog* timer_dialog() const { return timer_dialog_.get(); }
    // What each new timer window counts with; the window fills in itself as the owner and, when
    // the services bring none, its own alarm. By default: the steady clock and QTimers.
    void set_timer_services(std::function<TimerServices()> make)
    {
        make_timer_services_ = std::move(make);
    }

    // The default-applications editor over `parent`, on this window's application maps, with a
    // row for each of `new_extensions`.
    void show_default_apps_dialog(QWidget* parent, const QStringList& new_extensions = {});
    // How the editor asks for an application; by default the platform's chooser.
    void set_app_chooser(DefaultAppsDialog::AppChooser choose_app)
    {
        choose_app_ = std::move(choose_app);
    }
    // After files were added to the library (store errors reach the caller).
    app_choices::NewFileTypes rescan_for_new_file_types();

    const AppMapping& app_mapping() const { return app_mapping_; }
    const QVariantMap& locked_apps() const { return locked_apps_; }
    const QVariantMap& app_restore_delays() const { return app_restore_delays_; }
    WindowManager& window_manager() const { return wm_; }

    // The bottom row and the entry table, for the timer window and tests.
    PracticeControls* controls() const { return controls_; }
    QSpinBox* spin_minutes() const { return controls_->spin_minutes(); }
    QSpinBox* spin_bpm() const { return controls_->spin_bpm(); }
    QComboBox* combo_time_signature() const { return controls_->combo_time_signature(); }
    QComboBox* combo_subdivision() const { return controls_->combo_subdivision(); }
    QSlider* volume_slider() const { return controls_->volume_slider(); }
    QPushButton* metronome_play_button() const { return controls_->play_button(); }
    QPushButton* metronome_save_button() const { return controls_->save_button(); }
    bool is_dirty() const { return controls_->is_dirty(); }
    bool metronome_running() const { return controls_->metronome_running(); }
    QTableView* pl_items_view() const { return pl_items_view_; }
    PracticePlaylistModel* pl_items_model() const { return pl_items_model_; }
    QListWidget* playlists_list() const { return playlists_list_; }
    QPlainTextEdit* notes_edit() const { return notes_edit_; }
    QLabel* total_time_label() const { return total_time_label_; }

    // PracticeModelOwner
    std::optional<qint64> current_entry_id() const override { return current_playlist_item_id_; }
    void set_duration_control(int minutes) override;
    void set_bpm_control(int bpm) override;
    void update_total_time() override { _update_total_time(); }
    void show_warning(const QString& title, const QString& text) override;

    // TimerOwner
    Store& store() override { return store_; }
    void replace_current_item(const PlaylistItem& item) override;
    void refresh_playlist_items() override;
    void show_status(const QString& text, int milliseconds) override;
    void minimize_for_timer() override { showMinimized(); }
    void return_from_timer() override;
    std::optional<PlaylistItem> entry_beside(qint64 entry_id, int offset) override;
    bool select_entry(qint64 entry_id) override;
    void launch_timer_later(std::unique_ptr<QProgressDialog> progress) override;
    bool has_open_practice_apps() const override { return !last_opened_apps_.empty(); }
    void entry_asset_switched(const PlaylistItem& fresh) override;
    std::optional<LayoutCaptureSources> layout_capture_sources() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    QWidget* _build_playlists_pane();
    QWidget* _build_items_pane();
    QWidget* _build_notes_pane();
    void _build_menus_and_toolbar();
    void _connect_controls();
    void _load_last_playlist();

    void _on_playlist_row_changed(int row);
    void _on_playlists_reordered();
    void _on_entry_row_changed(const QModelIndex& current);
    void _on_entry_double_clicked(const QModelIndex& index);
    void _on_entry_context_menu(const QPoint& position);
    void _remove_entry(const PlaylistItem& entry);
    void _select_row(int row);
    void _select_entry(std::optional<qint64> entry_id);
    void _select_entry_if_listed(qint64 entry_id);
    std::optional<int> _row_of(qint64 entry_id) const;
    std::optional<int> _row_of_current_entry() const;
    void _clear_current_entry();

    void _load_notes();
    void _on_notes_changed();
    enum class NotesFailure { Box, Log };
    void _save_pending_notes(NotesFailure on_failure = NotesFailure::Box);
    void _on_duration_changed(int minutes);
    void _update_total_time();

    void _save_metronome_settings();

    TimerServices _timer_services();
    EntryLauncher _launcher();
    Waiter& _waiter();
    // Starts the entry's saved layout restore; false when there is none to restore.
    bool _start_layout_restore(const PlaylistItem& entry,
                               const std::shared_ptr<const LaunchBaseline>& baseline,
                               QProgressDialog* handed_over, std::function<void()> completion);
    QProgressDialog* _open_progress(const QString& title, const QString& label);
    bool _ask_to_open_preferences(const QString& title, const QString& text);

    void _show_library();
    void _save_window_state();

    Store& store_;
    WindowManager& wm_;
    std::unique_ptr<QSettings> settings_;
    LibraryLink* library_ = nullptr;
    std::function<void()> open_settings_;
    std::function<void()> check_updates_;

    std::optional<qint64> current_playlist_id_;
    std::optional<qint64> current_playlist_item_id_;
    std::optional<PlaylistItem> current_item_;
    AppMapping app_mapping_;
    QVariantMap locked_apps_;
    QVariantMap app_restore_delays_;
    DefaultAppsDialog::AppChooser choose_app_ = platform_app_chooser();
    // Whose notes the editor holds unsaved: written shortly after typing pauses, and before the
    // editor shows anything else or the window hides.
    struct NotesOwner {
        bool is_asset;
        qint64 id;
    };
    std::optional<NotesOwner> pending_notes_;
    QTimer* notes_save_timer_ = nullptr;

    std::function<TimerServices()> make_timer_services_;
    std::unique_ptr<AlarmPlayer> alarm_; // made at the first launch that brings none
    // Top-level and owned here: a timer parented to this window would be minimised with it.
    std::unique_ptr<TimerDialog> timer_dialog_;
    std::optional<qint64> last_launched_item_id_;
    std::set<QString> last_opened_apps_;
    PracticeRunServices run_services_;
    StoredAppIdentities identities_;
    RestoreTokens restore_tokens_;
    // Superseded restores live until their next tick has seen it.
    std::vector<std::unique_ptr<LayoutRestore>> restores_;

    QAction* preferences_action_ = nullptr;
    QAction* start_action_ = nullptr;
    QAction* library_action_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QListWidget* playlists_list_ = nullptr;
    QTableView* pl_items_view_ = nullptr;
    PracticePlaylistModel* pl_items_model_ = nullptr;
    QLabel* total_time_label_ = nullptr;
    QPlainTextEdit* notes_edit_ = nullptr;
    PracticeControls* controls_ = nullptr;
};

} // namespace korvane
