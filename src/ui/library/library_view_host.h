#pragma once

#include "ui/models/library_row.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace korvane {

class Store;

// What the library window's views (the library table, the playlist entries and the collection
// members) ask of the window that holds them. The library window implements it; view tests
// implement it with a small fake.
class LibraryViewHost {
public:
    virtual ~LibraryViewHost() = default;

    virtual Store& library_store() = 0;
    // Recomputes the library table after rows, members or tags changed. Store errors reach the
    // caller.
    virtual void apply_all_filters() = 0;
    virtual void show_status(const QString& text, int milliseconds) = 0;
    // Opens the item edit dialog on the rows; true when the edits were saved. Store errors reach
    // the caller.
    virtual bool edit_rows(const std::vector<LibraryRow>& rows) = 0;

    // The playlist loaded into the right pane, if any.
    virtual std::optional<qint64> loaded_playlist_id() const = 0;
    // The loaded playlist's entries changed: reloads them and the total time, and lets the
    // practice window follow when it shows the same playlist. Store errors reach the caller.
    virtual void reload_playlist_items() = 0;
    // The library table's "Add to Playlist": the selected rows go to the playlist list's
    // current playlist. Reports its own failures.
    virtual void on_add_selected_to_playlist() = 0;

    // The collection whose members the right pane shows, if any.
    virtual std::optional<qint64> active_collection_id() const = 0;
    // The active collection's members changed. Store errors reach the caller.
    virtual void reload_collection_items() = 0;
    // The active collection was deleted: the right pane forgets it.
    virtual void clear_collection_items() = 0;
    virtual void show_collection_items_tab() = 0;
};

} // namespace korvane
