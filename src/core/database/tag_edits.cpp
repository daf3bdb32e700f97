/*
 * Turns the stored tags into editable rows and writes an edited set of rows back through the
 * Store. A row remembers the name it was loaded with, which tells a rename from an addition when
 * saving. Saving deletes first, then renames, then adds and updates, so that names are free by the
 * time another tag needs them. The renames are ordered by which name waits for which, and the
 * stored name of each row is tracked throughout, because the final updates look tags up by it.
 */
#include "core/database/tag_edits.h"

#include "core/errors.h"

#include <QSet>

#include <algorithm>

namespace korvane::tag_edits {

// The order matters: the first six entries, "song" to "technique", are the ones a new library
// gets, so an entry inserted among them changes that set.
const std::vector<TagPreset> TAG_PRESETS = {
    {"song", "#3b82f6", "\U0001F3B5"},
    {"exercise", "#10b981", "\U0001F4AA"},
    {"scales", "#8b5cf6", "\U0001F3BC"},
    {"lesson", "#6366f1", "\U0001F468\u200D\U0001F3EB"},
    {"rhythm", "#ef4444", "\U0001F941"},
    {"technique", "#14b8a6", "\U0001F3AF"},
    {"theory", "#f59e0b", "\U0001F4D6"},
    {"chords", "#ec4899", "\U0001F3B8"},
    {"triads", "#f97316", "\U0001F53A"},
    {"arpeggios", "#a855f7", "\U0001F3BB"},
    {"chord sequences", "#0ea5e9", "\U0001F4CB"},
    {"ear training", "#84cc16", "\U0001F442"},
    {"improvisation", "#f43f5e", "\U0001F3B2"},
    {"reading", "#64748b", "\U0001F4C4"},
    {"fingerpicking", "#d97706", "\U0001F90C"},
    {"bowing", "#7c3aed", "\U0001F3F9"},
    {"dynamics", "#0891b2", "\U0001F50A"},
    {"expression", "#db2777", "\U0001F3AD"},
    {"repertoire", "#16a34a", "\U0001F4DA"},
    {"sight-reading", "#9333ea", "\U0001F441\uFE0F"},
};

namespace {

constexpr char UNSET_COLOR[] = "#999999";

// `row` is an index into the rows being saved. `from` is the name the tag has in the library now,
// which is the temporary one once the tag is parked.
struct PendingRename {
    size_t row;
    QString from;
    QString to;
};

// A name no stored tag and no pending rename uses, to park a tag on while a cycle is broken.
QString parking_name(Store& store, const std::vector<PendingRename>& pending)
{
    // Pending targets count as taken too, although no tag has them yet; parking on one would block
    // the rename that needs it.
    QSet<QString> taken;
    for (const TagDefinition& tag : store.list_tag_definitions())
        taken.insert(tag.name);
    for (const PendingRename& rename : pending)
        taken << rename.from << rename.to;
    QString name;
    // The empty name makes the loop run at least once; if "~renaming-1" is taken, the next try is
    // "~renaming-2".
    for (int n = 1; name.isEmpty() || taken.contains(name); ++n)
        name = QStringLiteral("~renaming-%1").arg(n);
    return name;
}

// Runs the renames; returns each row's stored name afterwards and collects the refusals.
std::vector<QString> rename_rows(Store& store, const std::vector<TagRow>& rows,
                                 std::vector<RefusedRename>& refused)
{
    // Rows for new tags keep an empty entry here, which save_rows does not read.
    std::vector<QString> stored(rows.size());
    std::vector<PendingRename> pending;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].original_name)
            continue;
        stored[i] = *rows[i].original_name;
        if (rows[i].name != stored[i])
            pending.push_back({i, stored[i], rows[i].name});
    }
    while (!pending.empty()) {
        // A rename is ready when no pending one still holds its target. With a to b and b to c,
        // only b to c is ready at first; once it is done, a to b follows.
        const auto ready = std::find_if(pending.begin(), pending.end(), [&](const auto& rename) {
            return std::none_of(pending.begin(), pending.end(),
                                [&](const auto& other) { return other.from == rename.to; });
        });
        if (ready == pending.end()) {
            // Every rename left waits for another to give up its name: a cycle such as a swap.
            PendingRename& first = pending.front();
            // For a swap of a and b, a is parked as "~renaming-1", which makes b to a ready, and
            // then "~renaming-1" to b. The parked rename stays pending under its new `from`, so
            // the loop picks it up again.
            const QString parked = parking_name(store, pending);
            store.rename_tag(first.from, parked);
            first.from = parked;
            stored[first.row] = parked;
            continue;
        }
        // A copy is needed because erasing invalidates the iterator, and the names are still used
        // below.
        const PendingRename rename = *ready;
        pending.erase(ready);
        try {
            store.rename_tag(rename.from, rename.to);
            stored[rename.row] = rename.to;
        } catch (const ValueError& error) {
            const QString original = *rows[rename.row].original_name;
            refused.push_back({original, rename.to, error.message()});
            // Only a parked tag has a current name other than its original; it goes back so that
            // the temporary name does not stay in the library.
            if (rename.from != original) {
                store.rename_tag(rename.from, original);
                stored[rename.row] = original;
            }
        }
    }
    return stored;
}

} // namespace

std::vector<TagRow> load_rows(Store& store)
{
    std::vector<TagRow> rows;
    for (const TagDefinition& tag : store.list_tag_definitions()) {
        const QString color = tag.color.value_or(QString());
        // Both names start out equal, so a row the user leaves alone causes no rename.
        rows.push_back({tag.name, tag.name,
                        color.isEmpty() ? QString::fromLatin1(UNSET_COLOR) : color,
                        tag.icon.value_or(QString())});
    }
    return rows;
}

RowsProblem check_rows(const std::vector<TagRow>& rows)
{
    QSet<QString> names;
    // This pass finishes before duplicates are looked for, so an empty name is reported even when
    // a duplicate stands earlier in the list.
    for (const TagRow& row : rows) {
        if (row.name.trimmed().isEmpty())
            return RowsProblem::EmptyName;
    }
    for (const TagRow& row : rows) {
        // Names are compared trimmed and in lower case, so " Scales" and "scales" count as
        // duplicates.
        const QString name = row.name.trimmed().toLower();
        if (names.contains(name))
            return RowsProblem::DuplicateName;
        names.insert(name);
    }
    return RowsProblem::None;
}

std::vector<RefusedRename> save_rows(Store& store, const std::vector<TagRow>& rows,
                                     const QStringList& deleted)
{
    // Deleting first frees the names for the renames and additions below. Each store call uses its
    // own session, so an exception later on does not undo the deletions.
    for (const QString& name : deleted)
        store.delete_tag_definition(name);
    std::vector<RefusedRename> refused;
    const std::vector<QString> stored = rename_rows(store, rows, refused);
    // New tags come after the renames, so that one may take a name a rename gave up.
    for (size_t i = 0; i < rows.size(); ++i) {
        const TagRow& row = rows[i];
        const int order = static_cast<int>(i) + 1;
        const std::optional<QString> icon =
            row.icon.isEmpty() ? std::nullopt : std::optional<QString>(row.icon);
        // The update looks the tag up by stored[i], not by row.name, because a refused rename left
        // the old name in place. It passes no new name, as the renames are already done.
        if (!row.original_name)
            store.add_tag_definition(row.name, row.color, icon, order);
        else
            store.update_tag_definition(stored[i], {std::nullopt, row.color, icon, order});
    }
    return refused;
}

} // namespace korvane::tag_edits
