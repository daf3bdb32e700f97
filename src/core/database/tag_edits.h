#pragma once

#include "core/database/store.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The tag vocabulary as the tag manager edits it: rows collected in the dialog and written to the
// library in one save.
namespace korvane::tag_edits {

inline constexpr int MAX_TAGS = 10;

// A tag offered when adding one. The first NEW_LIBRARY_TAGS are the vocabulary of a new library.
struct TagPreset {
    const char* name;
    const char* color;
    const char* icon; // UTF-8
};
extern const std::vector<TagPreset> TAG_PRESETS;
inline constexpr int NEW_LIBRARY_TAGS = 6;

struct TagRow {
    std::optional<QString> original_name; // the stored name; none for a tag added meanwhile
    QString name;
    QString color;
    QString icon; // may be empty
};

// The stored vocabulary in display order; an empty colour reads as "#999999".
std::vector<TagRow> load_rows(Store& store);

enum class RowsProblem { None, EmptyName, DuplicateName };
RowsProblem check_rows(const std::vector<TagRow>& rows);

// A rename the library refused, with its reason.
struct RefusedRename {
    QString from;
    QString to;
    QString reason;
};

// Deletes `deleted`, renames, adds, and writes colour, icon and display order (position + 1) of
// every row. Renames run in an order in which no rename meets a name another one is about to give
// up, and a cycle (a swap) passes through a temporary name. A rename the library still refuses
// leaves that tag its stored name and is returned; database errors propagate.
std::vector<RefusedRename> save_rows(Store& store, const std::vector<TagRow>& rows,
                                     const QStringList& deleted);

} // namespace korvane::tag_edits
