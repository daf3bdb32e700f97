// The library window's playlist commands and the right pane's entries and members: creating,
// renaming, duplicating, archiving and deleting playlists, opening and removing entries.

#include "ui/library/library_window.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "core/utils/paths.h"
#include "practice/practice_session.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/library/collection_items_view.h"
#include "ui/library/playlist_items_view.h"
#include "ui/models/collection_items_model.h"
#include "ui/models/playlist_items_model.h"
#include "ui/models/playlist_list_model.h"

#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>

namespace korvane {

namespace {

// Decodes what() as UTF-8, so the byte strings carried by exceptions must be UTF-8 for names with
// accents to show properly in the error boxes and console lines built from them.
QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// A collection's name wins over an asset's. An entry with neither gives an empty string, which is
// also what callers get for the default PlaylistItem they substitute when a row has no entry, so a
// menu text or question can end up with empty quotes.
QString entry_name(const PlaylistItem& entry)
{
    if (entry.collection)
        return entry.collection->name;
    if (entry.asset)
        return entry.asset->name;
    return {};
}

// Unlike entry_name, this never falls back to an empty string: a member without its asset reads as
// "Unknown", also in the failure lines of _open_collection.
QString member_name(const CollectionItem& member)
{
    return member.asset ? member.asset->name : QStringLiteral("Unknown");
}

// Rows of the view's selection in ascending order. The selection model reports indexes in no
// promised order, so they are sorted here: picking row 4 and then row 1 still gives {1, 4}. The
// result is plain numbers and stays valid only while the model keeps its rows.
std::vector<int> selected_rows(const QListView* view)
{
    std::vector<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

// --- Playlists ---------------------------------------------------------------------------------

void LibraryWindow::on_new_playlist()
{
    // An empty optional means the prompt was cancelled; an empty string means it was accepted with
    // nothing typed. Both end the command without a message.
    const std::optional<QString> name =
        ask_text_(this, QStringLiteral("New Playlist"), QStringLiteral("Name"), QString());
    // Taken as typed: only an empty name is refused.
    if (!name || name->isEmpty())
        return;
    try {
        store_.create_playlist(*name);
        playlist_model_->refresh();
        // The session pointer may be null, so each use of it is guarded. When there is one, it has
        // to be told that the set of playlists changed.
        if (session_)
            session_->playlists_edited();
        show_status(QStringLiteral("Created playlist '%1'").arg(*name), 3000);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Creating Playlist"),
                       QStringLiteral("An error occurred while creating the playlist:"),
                       error_text(error));
        show_status(QStringLiteral("Error creating playlist"), 3000);
    }
}

// Only passes the change on to the practice session; nothing is stored or refreshed here.
void LibraryWindow::_on_playlists_reordered_library()
{
    if (session_)
        session_->playlists_edited();
}

void LibraryWindow::show_playlist_context_menu(const QPoint& position)
{
    // A click on the blank part of the list opens no menu, even if a playlist is selected.
    if (!playlist_list_->indexAt(position).isValid())
        return;
    // Holds its own copy of the playlist. The commands below refresh the model and still read the
    // id or name afterwards, so they must not be handed a reference into the model's list.
    const std::optional<Playlist> playlist =
        playlist_model_->playlist_at(playlist_list_->currentIndex().row());
    // A view can have a current row with nothing selected, for instance after the selection was
    // cleared, so both are checked before offering commands on it.
    if (!playlist || !playlist_list_->selectionModel()->hasSelection())
        return;
    QMenu menu(this);
    QAction* rename = menu.addAction(QStringLiteral("Rename Playlist '%1'...").arg(playlist->name));
    QAction* archive = menu.addAction(QStringLiteral("Archive Playlist '%1'").arg(playlist->name));
    QAction* duplicate =
        menu.addAction(QStringLiteral("Duplicate Playlist '%1'...").arg(playlist->name));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete Playlist '%1'").arg(playlist->name));
    // exec() blocks until the menu closes and returns null when it is dismissed. Null equals none
    // of the four actions, so no command runs.
    const QAction* chosen = menu.exec(playlist_list_->viewport()->mapToGlobal(position));
    if (chosen == rename)
        rename_playlist(*playlist);
    else if (chosen == archive)
        archive_playlist(*playlist);
    else if (chosen == duplicate)
        duplicate_playlist(*playlist);
    else if (chosen == remove)
        delete_playlist(*playlist);
}

// Prompts with the old name filled in, stores the trimmed result, then brings the list, the
// selection and the pane's label in line with it. The playlist keeps its id, which is how its row
// is found again after the refresh.
void LibraryWindow::rename_playlist(const Playlist& playlist)
{
    const std::optional<QString> typed =
        ask_text_(this, QStringLiteral("Rename Playlist"),
                  QStringLiteral("Enter new name for '%1':").arg(playlist.name), playlist.name);
    if (!typed)
        return;
    // Trimming comes before both checks below: a name of blanks counts as empty, and "Jazz"
    // retyped as " Jazz " counts as unchanged and never reaches the store.
    const QString new_name = typed->trimmed();
    if (new_name.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Invalid Playlist Name"),
                             QStringLiteral("Playlist name cannot be empty."));
        return;
    }
    if (new_name == playlist.name)
        return;
    try {
        // The store has two ways to fail here: false means it refused the name, which gets the
        // warning, while an exception goes to the error box below. In neither case does the list
        // or label change before the store has accepted the name.
        if (!store_.rename_playlist(playlist.id, new_name)) {
            QMessageBox::warning(this, QStringLiteral("Rename Failed"),
                                 QStringLiteral("Could not rename playlist to '%1'.\n\n"
                                                "A playlist with that name may already exist.")
                                     .arg(new_name));
            return;
        }
        playlist_model_->refresh();
        _select_playlist_row(playlist.id);
        // The label belongs to the playlist open in the pane, which need not be the one renamed,
        // so it changes only when the ids match.
        if (current_playlist_id_ == playlist.id)
            lbl_pl_->setText(QStringLiteral("Playlist: %1").arg(new_name));
        show_status(QStringLiteral("Renamed playlist to '%1'").arg(new_name), 3000);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Renaming Playlist"),
                       QStringLiteral("An error occurred while renaming the playlist:"),
                       error_text(error));
    }
}

// Builds the copy in steps: read the source entries, create an empty playlist, add the entries one
// at a time, then select and load the result. These are separate store calls, so a failure part
// way is undone by hand in the catch block.
void LibraryWindow::duplicate_playlist(const Playlist& playlist)
{
    const std::optional<QString> typed =
        ask_text_(this, QStringLiteral("Duplicate Playlist"),
                  QStringLiteral("Enter name for copy of '%1':").arg(playlist.name),
                  QStringLiteral("%1 (Copy)").arg(playlist.name));
    if (!typed || typed->trimmed().isEmpty())
        return;
    const QString new_name = typed->trimmed();
    const std::vector<Playlist>& listed = playlist_model_->playlists();
    // The comparison is exact and case-sensitive, and covers just the playlists in the list model.
    // Copying "Jazz" to "jazz" therefore passes this check, and whether the name is accepted is
    // then up to the store.
    if (std::any_of(listed.begin(), listed.end(),
                    [&](const Playlist& other) { return other.name == new_name; })) {
        QMessageBox::warning(this, QStringLiteral("Duplicate Name"),
                             QStringLiteral("A playlist named '%1' already exists.\n\n"
                                            "Please choose a different name.")
                                 .arg(new_name));
        return;
    }
    // Declared outside the try block so that the handler can tell whether a playlist had already
    // been created. While it is empty there is nothing to remove.
    std::optional<qint64> copy_id;
    try {
        // Read before the copy is created, so that a failed read leaves no new playlist behind.
        const std::vector<PlaylistItem> entries = store_.playlist_items(playlist.id);
        const Playlist copy = store_.create_playlist(new_name);
        copy_id = copy.id;
        // Each entry takes its item's current defaults, not the source entry's own values.
        for (const PlaylistItem& entry : entries)
            store_.add_to_playlist(copy.id, {entry.item_id}, entry.item_type);
        playlist_model_->refresh();
        // The row is selected with the selection model's signals blocked, so the pane is loaded
        // explicitly on the next line.
        _select_playlist_row(copy.id);
        _load_playlist(copy);
        show_status(
            QStringLiteral("Created playlist '%1' with %2 items").arg(new_name).arg(entries.size()),
            3000);
    } catch (const std::exception& error) {
        // A half-made copy must not stay behind as if it were complete.
        if (copy_id) {
            // The cleanup has its own try block: if it fails as well, that goes to the console and
            // the user still sees the error that stopped the copying.
            try {
                store_.delete_playlist(*copy_id);
                playlist_model_->refresh();
                // The failure may have come after the pane switched to the copy. If it still shows
                // another playlist, it is left alone.
                if (current_playlist_id_ == copy_id)
                    _clear_playlist_pane();
            } catch (const std::exception& cleanup_error) {
                logging::console_print(
                    QStringLiteral("[KVA] Could not remove the partial playlist copy: %1")
                        .arg(error_text(cleanup_error)));
            }
        }
        show_error_box(this, QStringLiteral("Error Duplicating Playlist"),
                       QStringLiteral("An error occurred while duplicating the playlist:"),
                       error_text(error));
    }
}

// Asks first, then changes the store before anything on screen, so a store failure leaves the
// list, the pane and the practice session as they were. The pane is cleared only if it shows this
// playlist.
void LibraryWindow::archive_playlist(const Playlist& playlist)
{
    if (!ask_yes_no(this, QStringLiteral("Archive Playlist"),
                    QStringLiteral("Archive playlist '%1'?\n\n"
                                   "You can restore it later from the archive.")
                        .arg(playlist.name)))
        return;
    try {
        store_.archive_playlist(playlist.id);
        playlist_model_->refresh();
        if (current_playlist_id_ == playlist.id)
            _clear_playlist_pane();
        _refresh_practice_playlists(playlist.id);
        show_status(QStringLiteral("Archived playlist '%1'").arg(playlist.name), 3000);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Archiving Playlist"),
                       QStringLiteral("An error occurred while archiving the playlist:"),
                       error_text(error));
    }
}

// Follows the same order as archive_playlist: confirm, store, list, pane, practice session. The
// playlist argument is still needed after the refresh for its id and name, so it must outlive the
// model's old contents.
void LibraryWindow::delete_playlist(const Playlist& playlist)
{
    if (!ask_yes_no(
            this, QStringLiteral("Delete Playlist"),
            QStringLiteral("Delete playlist '%1'?\n\nThis cannot be undone.").arg(playlist.name)))
        return;
    try {
        store_.delete_playlist(playlist.id);
        playlist_model_->refresh();
        if (current_playlist_id_ == playlist.id)
            _clear_playlist_pane();
        _refresh_practice_playlists(playlist.id);
        show_status(QStringLiteral("Deleted playlist '%1'").arg(playlist.name), 3000);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Deleting Playlist"),
                       QStringLiteral("An error occurred while deleting the playlist:"),
                       error_text(error));
    }
}

// Leaves the pane with no playlist: the id, the label, the entries and the total time are reset
// together, because a leftover id would let delete_playlist_items go on acting for a playlist that
// is no longer shown.
void LibraryWindow::_clear_playlist_pane()
{
    current_playlist_id_.reset();
    lbl_pl_->setText(QStringLiteral("No playlist selected"));
    pl_items_model_->set_playlist(std::nullopt);
    update_total_playlist_time();
}

// Tells the session that the set of playlists changed, whichever one it was, and then reloads its
// current playlist if that is the changed one. With the session on playlist 7, archiving playlist
// 4 does the first but not the second.
void LibraryWindow::_refresh_practice_playlists(std::optional<qint64> changed_playlist)
{
    if (!session_)
        return;
    session_->playlists_edited();
    _refresh_practice_playlist(changed_playlist);
}

// Does nothing without a session, without an id, or when the session is on a different playlist.
// Exceptions derived from std::exception stop here, so a failed reload does not turn the caller's
// finished command into an error box.
void LibraryWindow::_refresh_practice_playlist(std::optional<qint64> changed_playlist)
{
    if (!session_ || !changed_playlist || session_->playlist_id() != changed_playlist)
        return;
    // Not the user's command here: a failure is a console line, the practice window keeps what
    // it shows.
    try {
        session_->reload_playlist();
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("[KVA] Could not reload the practice playlist: %1")
                                   .arg(error_text(error)));
    }
}

// Finds the row by id, since row numbers can shift when the list is refreshed. Returns false, with
// the selection untouched, if the playlist is not listed.
bool LibraryWindow::_select_playlist_row(qint64 playlist_id)
{
    for (int row = 0; row < playlist_model_->rowCount(); ++row) {
        if (playlist_model_->playlist_at(row)->id == playlist_id) {
            // With the selection model's signals blocked, slots connected to them do not run for
            // this change. Callers update the pane themselves: renaming sets the label,
            // duplicating loads the copy.
            const QSignalBlocker blocker(playlist_list_->selectionModel());
            playlist_list_->setCurrentIndex(playlist_model_->index(row, 0));
            return true;
        }
    }
    return false;
}

// --- Opening entries ---------------------------------------------------------------------------

std::optional<LibraryWindow::OpenFailure> LibraryWindow::_open_path(const QString& path)
{
    // Web links skip the file checks, which would report them as missing. For files, existence is
    // tested before readability because a missing file is not readable either and would otherwise
    // be reported as a permission problem.
    if (!is_web_link(path)) {
        const QFileInfo file(path);
        if (!file.exists())
            return OpenFailure{OpenFailure::Missing, QStringLiteral("File not found")};
        if (!file.isReadable())
            return OpenFailure{OpenFailure::Denied, QStringLiteral("Permission denied")};
    }
    try {
        // A failed result and a thrown std::exception both become OpenFailure::Other, so callers
        // have one return value to check. An empty return means success.
        const OpenResult result = open_item_(path, _app_for_path(path));
        if (!result.success)
            return OpenFailure{OpenFailure::Other,
                               result.error.value_or(QStringLiteral("unknown"))};
    } catch (const std::exception& error) {
        return OpenFailure{OpenFailure::Other, error_text(error)};
    }
    return std::nullopt;
}

// An entry is either a collection, whose members are all opened, or a single asset. A row without
// an entry, or an entry without its asset, is ignored silently.
void LibraryWindow::on_open_selected_playlist_item(const QModelIndex& index)
{
    const std::optional<PlaylistItem> entry = pl_items_model_->item_at(index.row());
    if (!entry)
        return;
    if (entry->item_type == u"collection") {
        _open_collection(*entry);
        return;
    }
    if (!entry->asset)
        return;
    const QString name = entry->asset->name;
    const std::optional<OpenFailure> failure = _open_path(entry->asset->path);
    if (!failure)
        return;
    _report_open_failure(*failure, name,
                         QStringLiteral("One or more files in '%1' could not be found.\n\n"
                                        "Files may have been moved or deleted."),
                         QStringLiteral("Cannot access files in '%1'.\n\nCheck file permissions."));
}

// Opens every member and carries on past failures, gathering them into one warning at the end
// rather than a box for each file. If the members cannot be read, nothing is opened. An empty
// collection ends without a message.
void LibraryWindow::_open_collection(const PlaylistItem& entry)
{
    std::vector<CollectionItem> members;
    try {
        members = store_.get_collection_items(entry.item_id);
    } catch (const std::exception& error) {
        show_error_box(
            this, QStringLiteral("Error Opening File"),
            QStringLiteral("An error occurred while opening '%1':").arg(entry_name(entry)),
            error_text(error));
        return;
    }
    int opened = 0;
    QStringList failures;
    for (const CollectionItem& member : members) {
        const QString name = member_name(member);
        // A member without its asset counts as a missing file, so it lowers the opened count and
        // is listed as "File not found: Unknown".
        const std::optional<OpenFailure> failure =
            member.asset ? _open_path(member.asset->path)
                         : OpenFailure{OpenFailure::Missing, QString()};
        if (!failure)
            ++opened;
        else if (failure->kind == OpenFailure::Missing)
            failures << QStringLiteral("File not found: %1").arg(name);
        else
            failures << QStringLiteral("Error opening %1: %2").arg(name, failure->message);
    }
    if (failures.isEmpty())
        return;
    // The counts cover all members, but at most five failures are listed to keep the box short.
    // With 8 members of which 6 fail, it says "Opened 2 of 8 files." and names the first five.
    QMessageBox::warning(
        this, QStringLiteral("Some Files Could Not Be Opened"),
        QStringLiteral("Opened %1 of %2 files.\n\n").arg(opened).arg(members.size()) +
            failures.mid(0, 5).join(u'\n'));
}

// A member that has lost its asset is passed over without a message here, whereas opening the
// whole collection reports it.
void LibraryWindow::on_open_selected_collection_item(const QModelIndex& index)
{
    const std::optional<CollectionItem> member = collection_items_model_->item_at(index.row());
    if (!member || !member->asset)
        return;
    const QString name = member->asset->name;
    const std::optional<OpenFailure> failure = _open_path(member->asset->path);
    if (!failure)
        return;
    _report_open_failure(*failure, name,
                         QStringLiteral("File '%1' could not be found.\n\n"
                                        "It may have been moved or deleted."),
                         QStringLiteral("Cannot access '%1'.\n\nCheck file permissions."));
}

// Both texts are templates in which %1 is replaced by the name. The failure's own message is shown
// only for the Other kind; the missing and denied cases rely on the caller's wording.
void LibraryWindow::_report_open_failure(const OpenFailure& failure, const QString& name,
                                         const QString& missing_text, const QString& denied_text)
{
    switch (failure.kind) {
    case OpenFailure::Missing:
        QMessageBox::critical(this, QStringLiteral("File Not Found"), missing_text.arg(name));
        break;
    case OpenFailure::Denied:
        QMessageBox::critical(this, QStringLiteral("Permission Denied"), denied_text.arg(name));
        break;
    case OpenFailure::Other:
        show_error_box(this, QStringLiteral("Error Opening File"),
                       QStringLiteral("An error occurred while opening '%1':").arg(name),
                       failure.message);
        break;
    }
}

// --- Removing entries and members --------------------------------------------------------------

void LibraryWindow::show_playlist_items_context_menu(const QPoint& position)
{
    // The menu needs a row under the pointer as well as a selection. The selected rows are read
    // before the menu opens, and those same rows go to the delete command.
    const QModelIndex under = playlist_items_view_->indexAt(position);
    const std::vector<int> rows = selected_rows(playlist_items_view_);
    if (!under.isValid() || rows.empty())
        return;
    const QString text =
        rows.size() == 1
            ? QStringLiteral("Delete '%1' from Playlist")
                  .arg(entry_name(pl_items_model_->item_at(under.row()).value_or(PlaylistItem{})))
            : QStringLiteral("Delete %1 Items from Playlist").arg(rows.size());
    QMenu menu(this);
    QAction* remove = menu.addAction(text);
    if (menu.exec(playlist_items_view_->viewport()->mapToGlobal(position)) == remove)
        delete_playlist_items(rows);
}

// Turns rows into entry ids before asking, then deletes by id, so the store call does not depend
// on row positions. Rows without an entry are dropped, and the question and the status message
// count ids, not rows. Does nothing when no playlist is open.
void LibraryWindow::delete_playlist_items(const std::vector<int>& rows)
{
    if (!current_playlist_id_)
        return;
    // Sorted here as well, so callers may pass rows in any order and the name kept for the
    // question is that of the topmost entry found.
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    std::vector<qint64> ids;
    QString first_name;
    for (const int row : sorted) {
        if (const std::optional<PlaylistItem> entry = pl_items_model_->item_at(row)) {
            if (ids.empty())
                first_name = entry_name(*entry);
            ids.push_back(entry->id);
        }
    }
    if (ids.empty())
        return;
    const bool confirmed =
        ids.size() == 1
            ? ask_yes_no(this, QStringLiteral("Delete Item"),
                         QStringLiteral("Remove '%1' from this playlist?").arg(first_name))
            : ask_yes_no(this, QStringLiteral("Delete Items"),
                         QStringLiteral("Remove %1 items from this playlist?").arg(ids.size()));
    if (!confirmed)
        return;
    try {
        store_.delete_playlist_items(ids);
        // Runs only after the store call returned. If the deletion throws, the entries on screen
        // are left as they were.
        reload_playlist_items();
        show_status(QStringLiteral("Removed %1 item(s) from playlist").arg(ids.size()), 3000);
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Removing Items"),
                       QStringLiteral("An error occurred while removing items from the playlist:"),
                       error_text(error));
    }
}

// Works like the playlist entries' menu, but on the collection's members and with the name taken
// from member_name, so a member without its asset is offered as 'Unknown'.
void LibraryWindow::show_collection_items_context_menu(const QPoint& position)
{
    const QModelIndex under = collection_items_view_->indexAt(position);
    const std::vector<int> rows = selected_rows(collection_items_view_);
    if (!under.isValid() || rows.empty())
        return;
    const QString text =
        rows.size() == 1
            ? QStringLiteral("Remove '%1' from Collection")
                  .arg(member_name(
                      collection_items_model_->item_at(under.row()).value_or(CollectionItem{})))
            : QStringLiteral("Remove %1 Items from Collection").arg(rows.size());
    QMenu menu(this);
    QAction* remove = menu.addAction(text);
    if (menu.exec(collection_items_view_->viewport()->mapToGlobal(position)) == remove)
        delete_collection_items(rows);
}

// Unlike delete_playlist_items, this hands the row numbers to the model, which does the removal.
// The rows must therefore still match the model once the question has been answered.
void LibraryWindow::delete_collection_items(const std::vector<int>& rows)
{
    // The check for empty rows is needed before min_element below, whose result may not be
    // dereferenced for an empty range.
    if (!collection_items_model_->collection_id() || rows.empty())
        return;
    const int first_row = *std::min_element(rows.begin(), rows.end());
    const bool confirmed =
        rows.size() == 1
            ? ask_yes_no(this, QStringLiteral("Remove Item"),
                         QStringLiteral("Remove '%1' from this collection?")
                             .arg(member_name(collection_items_model_->item_at(first_row).value_or(
                                 CollectionItem{}))))
            : ask_yes_no(this, QStringLiteral("Remove Items"),
                         QStringLiteral("Remove %1 items from this collection?").arg(rows.size()));
    if (!confirmed)
        return;
    try {
        collection_items_model_->remove_items(rows);
        show_status(QStringLiteral("Removed %1 item(s) from collection").arg(rows.size()), 3000);
        // The collection's file count and type matches in the library table.
        apply_all_filters();
    } catch (const std::exception& error) {
        show_error_box(this, QStringLiteral("Error Removing Items"),
                       QStringLiteral("An error occurred while removing items from the "
                                      "collection:"),
                       error_text(error));
    }
}

} // namespace korvane
