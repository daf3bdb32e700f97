/*
 * Applies small random edits to a practice library through SQL and dumps the library as text for
 * comparison. Each call to apply_step builds a short-lived Step, which stamps the progress
 * playlist and then runs one operation chosen by weight. An operation that finds nothing to work
 * on hands over to its counterpart, so a delete on an empty table becomes an insert. The
 * operations share one random generator, so the order of draws is part of the result. Everything
 * runs on the caller's session, and the commit is left to the caller.
 */
#include "library_workload.h"

#include "core/database/schema.h"

#include <optional>
#include <random>
#include <string>

namespace korvane::durability {

namespace {

// A fixed timestamp keeps the clock out of the rows; with real times, two runs of the same steps
// would differ in library_content.
constexpr char CREATED_AT[] = "2024-03-01 08:30:00";
// pick_playlist spells this name out in its WHERE clause, so the two must change together.
constexpr char PROGRESS_PLAYLIST[] = "Progress";
// Beyond this many assets, adding one deletes one instead, so the file stays small.
constexpr qint64 MAX_ASSETS = 40;

// The draws index these arrays with literal bounds, next(4) here and next(6) for the two below. A
// new entry is not picked until its bound grows, and removing one without lowering the bound reads
// past the end.
const char* const SUBDIVISIONS[] = {"quarter", "eighth", "triplet", "sixteenth"};
const char* const TIME_SIGNATURES[] = {"2/4", "3/4", "4/4", "5/4", "6/8", "7/8"};
const char* const TAGS[] = {"song", "exercise", "scales", "lesson", "rhythm", "technique"};

// One unit of work. Random choices come from (seed, step); which rows they land on depends on
// the database, which is itself the product of the earlier steps.
class Step {
public:
    // The multiplication keeps nearby pairs apart: with a plain sum, seed 1 step 2 and seed 2 step
    // 1 would both start the generator from 3. The unsigned arithmetic simply wraps on overflow.
    Step(Session& session, std::uint64_t seed, qint64 step)
        : s_(session)
        , step_(step)
        , random_(seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(step))
    {
    }

    void run()
    {
        mark_progress();
        // Out of ten draws, three add an asset, two edit settings, and one goes to each other
        // operation; the default case is reached only by 9.
        switch (next(10)) {
        case 0:
        case 1:
        case 2:
            add_asset();
            break;
        case 3:
            create_collection();
            break;
        case 4:
            create_playlist();
            break;
        case 5:
        case 6:
            update_settings();
            break;
        case 7:
            delete_asset();
            break;
        case 8:
            delete_collection();
            break;
        default:
            delete_playlist();
            break;
        }
    }

private:
    // Returns 0 to bound - 1, so bound must be positive. The standard fixes the output of
    // mt19937_64 but not that of its distributions, so the plain remainder gives the same numbers
    // with every standard library.
    int next(int bound) { return static_cast<int>(random_() % static_cast<std::uint64_t>(bound)); }

    // Short notes mostly; now and then one long enough to spill onto overflow pages.
    QString notes()
    {
        // One note in four is 1500 to 4499 characters long; the others have 0 to 39, so a note can
        // be empty.
        const int length = next(4) == 0 ? 1500 + next(3000) : next(40);
        const QChar letter(u'a' + next(26));
        return QString(length, letter);
    }

    // The text is pasted into the SQL unescaped, so pass only literals from this file. COUNT
    // yields one row even for an empty table.
    qint64 count(const std::string& from)
    {
        SQLite::Statement query = s_.query("SELECT COUNT(*) FROM " + from);
        query.executeStep();
        return query.getColumn(0).getInt64();
    }

    // The id of a random row of `from` (a table, optionally with a WHERE clause).
    std::optional<qint64> pick(const std::string& from)
    {
        const qint64 rows = count(from);
        // An empty table returns before anything is drawn, since next(0) would divide by zero.
        if (rows == 0)
            return std::nullopt;
        const int offset = next(static_cast<int>(rows));
        // Sorting by id ties the offset to a definite row: with ids 2, 5 and 9, offset 1 is 5.
        // Without it SQLite may return the rows in any order.
        SQLite::Statement query =
            s_.query("SELECT id FROM " + from + " ORDER BY id LIMIT 1 OFFSET ?", offset);
        query.executeStep();
        return query.getColumn(0).getInt64();
    }

    // Leaves out the progress playlist, so delete_playlist cannot remove the marker that
    // mark_progress wrote earlier in the same step.
    std::optional<qint64> pick_playlist() { return pick("playlists WHERE name <> 'Progress'"); }

    void mark_progress()
    {
        const QString description = QStringLiteral("Step %1").arg(step_);
        // Zero updated rows means the playlist does not exist yet, as on the first step, and it is
        // inserted instead.
        if (s_.exec("UPDATE playlists SET description = ? WHERE name = ?", description,
                    PROGRESS_PLAYLIST) == 0) {
            s_.exec("INSERT INTO playlists (name, description, created_at, archived) "
                    "VALUES (?, ?, ?, 0)",
                    PROGRESS_PLAYLIST, description, CREATED_AT);
        }
    }

    void add_asset()
    {
        // This cannot bounce back and forth: delete_asset returns to add_asset only when there are
        // no assets, and here there are at least 40.
        if (count("assets") >= MAX_ASSETS) {
            delete_asset();
            return;
        }
        // Values are drawn into locals first because C++ leaves the evaluation order of function
        // arguments open; several draws inside the exec call could come out differently with
        // another compiler.
        const QString asset_notes = notes();
        const int minutes = 5 + next(30);
        const int bpm = 40 + next(169);
        const char* subdivision = SUBDIVISIONS[next(4)];
        const char* signature = TIME_SIGNATURES[next(6)];
        s_.exec("INSERT INTO assets (name, path, kind, notes, created_at, practice_time, "
                "default_bpm, metronome_subdivision, time_signature, timer_mode) "
                "VALUES (?, ?, 'application/pdf', ?, ?, ?, ?, ?, ?, 'countdown')",
                QStringLiteral("Etude %1").arg(step_),
                QStringLiteral("/library/etude-%1.pdf").arg(step_), asset_notes, CREATED_AT,
                minutes, bpm, subdivision, signature);
        // Read before the tag inserts below, which would replace the last inserted id.
        const qint64 asset = s_.last_insert_id();
        for (int tags = next(3); tags > 0; --tags) {
            s_.exec("INSERT INTO asset_tags (asset_id, tag_name, created_at) VALUES (?, ?, ?)",
                    asset, TAGS[next(6)], CREATED_AT);
        }
        if (const auto collection = pick("collections"))
            add_member(*collection, asset);
    }

    void add_member(qint64 collection, qint64 asset)
    {
        // The subquery counts the members already present, which gives zero-based positions: the
        // third member gets 2.
        s_.exec("INSERT INTO collection_items (collection_id, asset_id, position) VALUES "
                "(?, ?, (SELECT COUNT(*) FROM collection_items WHERE collection_id = ?))",
                collection, asset, collection);
    }

    void create_collection()
    {
        // The member loop below dereferences pick("assets") unchecked, so at least one asset must
        // exist. With none, add_asset is below its limit and inserts one.
        if (count("assets") == 0) {
            add_asset();
            return;
        }
        const QString collection_notes = notes();
        const int minutes = 5 + next(30);
        const int bpm = 40 + next(169);
        s_.exec("INSERT INTO collections (name, notes, created_at, practice_time, default_bpm, "
                "metronome_subdivision, time_signature, timer_mode) "
                "VALUES (?, ?, ?, ?, ?, 'quarter', '4/4', 'stopwatch')",
                QStringLiteral("Set %1").arg(step_), collection_notes, CREATED_AT, minutes, bpm);
        const qint64 collection = s_.last_insert_id();
        for (int members = 1 + next(3); members > 0; --members)
            add_member(collection, *pick("assets"));
        if (next(2) == 0) {
            s_.exec("INSERT INTO collection_tags (collection_id, tag_name, created_at) "
                    "VALUES (?, ?, ?)",
                    collection, TAGS[next(6)], CREATED_AT);
        }
    }

    void create_playlist()
    {
        const bool archived = next(5) == 0;
        // notes() is the only draw among these arguments, so their evaluation order does not
        // matter. archived_at stays NULL unless the playlist is archived.
        s_.exec("INSERT INTO playlists (name, description, created_at, archived, archived_at, "
                "sort_order) VALUES (?, ?, ?, ?, ?, ?)",
                QStringLiteral("Session %1").arg(step_), notes(), CREATED_AT, archived,
                archived ? std::optional<QString>(CREATED_AT) : std::nullopt, step_);
        const qint64 playlist = s_.last_insert_id();
        // An entry whose table is empty is skipped but still uses up its position, so the
        // positions can have gaps, such as 0 and 2.
        for (int position = 0, entries = 1 + next(4); position < entries; ++position) {
            const bool of_collection = next(3) == 0;
            const auto item = pick(of_collection ? "collections" : "assets");
            if (!item)
                continue;
            // Half of the entries store a tempo of 60 to 159 and the rest store NULL.
            const std::optional<int> bpm =
                next(2) == 0 ? std::optional<int>(60 + next(100)) : std::nullopt;
            s_.exec("INSERT INTO playlist_items (playlist_id, item_type, item_id, position, bpm) "
                    "VALUES (?, ?, ?, ?, ?)",
                    playlist, of_collection ? "collection" : "asset", *item, position, bpm);
        }
    }

    void update_settings()
    {
        for (int edits = 1 + next(3); edits > 0; --edits) {
            const auto asset = pick("assets");
            if (!asset)
                break;
            const int bpm = 40 + next(169);
            const char* subdivision = SUBDIVISIONS[next(4)];
            s_.exec("UPDATE assets SET default_bpm = ?, metronome_subdivision = ? WHERE id = ?",
                    bpm, subdivision, *asset);
            // Playlist entries for the asset take the same new tempo, including those that had
            // NULL.
            s_.exec("UPDATE playlist_items SET bpm = ? WHERE item_type = 'asset' AND item_id = ?",
                    bpm, *asset);
        }
        if (const auto collection = pick("collections")) {
            const QString collection_notes = notes();
            s_.exec("UPDATE collections SET notes = ?, practice_time = ? WHERE id = ?",
                    collection_notes, 5 + next(30), *collection);
        }
        // The new position, 0 to 7, ignores the other entries, so two of them may share one.
        if (const auto entry = pick("playlist_items"))
            s_.exec("UPDATE playlist_items SET position = ? WHERE id = ?", next(8), *entry);
    }

    // Cascades to the asset's memberships and tags; its playlist entries go explicitly.
    void delete_asset()
    {
        const auto asset = pick("assets");
        if (!asset) {
            add_asset();
            return;
        }
        s_.exec("DELETE FROM playlist_items WHERE item_type = 'asset' AND item_id = ?", *asset);
        s_.exec("DELETE FROM assets WHERE id = ?", *asset);
    }

    void delete_collection()
    {
        const auto collection = pick("collections");
        // On a library without assets the fallback goes two steps: create_collection finds nothing
        // to put in and calls add_asset.
        if (!collection) {
            create_collection();
            return;
        }
        // item_id can refer to either table, and an asset may carry the same number as this
        // collection, so the item_type filter protects the asset's entries.
        s_.exec("DELETE FROM playlist_items WHERE item_type = 'collection' AND item_id = ?",
                *collection);
        s_.exec("DELETE FROM collections WHERE id = ?", *collection);
    }

    void delete_playlist()
    {
        const auto playlist = pick_playlist();
        if (!playlist) {
            create_playlist();
            return;
        }
        s_.exec("DELETE FROM playlist_items WHERE playlist_id = ?", *playlist);
        s_.exec("DELETE FROM playlists WHERE id = ?", *playlist);
    }

    // Only a reference, so a Step must not outlive the session it was given.
    Session& s_;
    qint64 step_;
    // Every draw advances this, so adding, removing or reordering one changes all later choices in
    // the step.
    std::mt19937_64 random_;
};

} // namespace

void apply_step(Session& session, std::uint64_t seed, qint64 step)
{
    // The generator starts afresh for each step and nothing but the database carries over, so a
    // new process can continue from any step number.
    Step(session, seed, step).run();
}

QStringList library_content(Session& session)
{
    QStringList lines;
    // Each listed table needs an id column for the ordering. SELECT * takes in columns added later
    // without a change here, and an empty table adds no lines.
    for (const schema::Table& table : schema::TABLES) {
        SQLite::Statement rows =
            session.query(std::string("SELECT * FROM ") + table.name + " ORDER BY id");
        while (rows.executeStep()) {
            QString line = QString::fromUtf8(table.name);
            for (int i = 0; i < rows.getColumnCount(); ++i) {
                const SQLite::Column value = rows.getColumn(i);
                line += u'|';
                // NULL gets a word of its own so that it differs from an empty string.
                line += value.isNull() ? QStringLiteral("NULL") : sql::text(value);
            }
            lines << line;
        }
    }
    return lines;
}

} // namespace korvane::durability
