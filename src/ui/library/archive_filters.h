#pragma once

#include "core/database/records.h"
#include "ui/library/library_filters.h"

#include <QSet>
#include <QString>

#include <vector>

// What the playlist archive's filters keep and highlight. The archived playlists' entries and the
// tags of their items are read once per reset; every later filter change works in memory.
namespace korvane {

class Store;

struct ArchiveEntry {
    PlaylistItem item;
    QString folded_name; // the asset's or collection's name in lower case; empty without either
    QSet<QString> tags;  // of the entry's asset or collection
};

struct ArchivedPlaylist {
    Playlist playlist;
    QString folded_name;
    std::vector<ArchiveEntry> entries;
};

// The entries of these playlists, in position order, with their items' tags: one query per
// playlist and two per tag of the vocabulary. Store errors reach the caller.
std::vector<ArchivedPlaylist> read_archive(Store& store, const std::vector<Playlist>& playlists);

// A playlist is kept when its name or an entry's name holds the search text, an asset entry is
// of the file type, and every tag is carried by some entry.
bool archive_playlist_matches(const ArchivedPlaylist& playlist, const LibraryFilters& filters);

// Whether the entry is one that an active filter picks out.
bool archive_entry_highlighted(const ArchiveEntry& entry, const LibraryFilters& filters);

// The file types of the asset entries (members of collection entries do not count).
FileTypes archive_file_types(const std::vector<ArchivedPlaylist>& archive);

// "3. Blues Riff", "4. Technique (Collection)" or "5. Unknown item".
QString archive_entry_line(const ArchiveEntry& entry, int number);

} // namespace korvane
