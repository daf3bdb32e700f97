/*
 * Stores the tag vocabulary and the links that attach tags to assets and collections. A link holds
 * the tag's name as text, not the id of its definition, so changing or removing a name means
 * touching the link tables as well. Reads use a read session; writes gather their statements in
 * one session and commit at the end. The early exits of the writes come before their first
 * modifying statement, so they leave the library unchanged.
 */
#include "core/database/record_rows.h"
#include "core/database/store.h"
#include "core/database/store_support.h"
#include "core/errors.h"

namespace korvane {

using namespace store_support;

namespace {

const std::string SELECT_TAG_BY_NAME =
    select_from(rows::TAG_DEFINITION_COLUMNS, "tag_definitions", "WHERE name = ?");

} // namespace

// Definitions that share a display_order come in id order, which keeps the list the same from one
// call to the next.
std::vector<TagDefinition> Store::list_tag_definitions()
{
    Session s = read_session();
    // Definitions without an order sort first, as NULL does in SQLite.
    SQLite::Statement read = s.query(
        select_from(rows::TAG_DEFINITION_COLUMNS, "tag_definitions", "ORDER BY display_order, id"));
    return all_rows(read, rows::read_tag_definition);
}

// The name is bound as given, without the lower-casing that insert_tag_definition applies before
// storing it.
std::optional<TagDefinition> Store::get_tag_definition(const QString& tag_name)
{
    Session s = read_session();
    SQLite::Statement read = s.query(SELECT_TAG_BY_NAME, tag_name);
    return first_row(read, rows::read_tag_definition);
}

TagDefinition store_support::insert_tag_definition(Session& s, const QString& name,
                                                   const QString& color,
                                                   const std::optional<QString>& icon,
                                                   std::optional<int> display_order)
{
    // The new order follows the largest one and does not fill gaps: with 1, 2 and 7 stored, the
    // new tag gets 8.
    if (!display_order) {
        SQLite::Statement max_order =
            s.query("SELECT COALESCE(MAX(display_order), 0) FROM tag_definitions");
        // An aggregate without GROUP BY returns exactly one row even for an empty table, so the
        // result of the step needs no check.
        max_order.executeStep();
        display_order =
            sql::next_int(max_order.getColumn(0).getInt64(), QStringLiteral("tag list"));
    }
    s.exec("INSERT INTO tag_definitions (name, color, icon, display_order, is_system) "
           "VALUES (?, ?, ?, ?, 0)",
           sql::stored_text(name, "tag name").toLower(), sql::stored_text(color, "colour"),
           sql::stored_text(icon, "icon"), display_order);
    // The row is read back by its new id, so the caller receives what the table holds, including
    // the generated id and the lower-cased name. This must come before any other insert on the
    // connection, which would change the last id.
    SQLite::Statement read =
        s.query(select_from(rows::TAG_DEFINITION_COLUMNS, "tag_definitions", "WHERE id = ?"),
                s.last_insert_id());
    read.executeStep();
    return rows::read_tag_definition(read);
}

TagDefinition Store::add_tag_definition(const QString& name, const QString& color,
                                        const std::optional<QString>& icon,
                                        std::optional<int> display_order)
{
    Session s = session();
    // The definition is read inside the session, before the commit, so the returned record needs
    // no second lookup.
    TagDefinition created = insert_tag_definition(s, name, color, icon, display_order);
    s.commit();
    return created;
}

void Store::update_tag_definition(const QString& tag_name, const TagDefinitionChanges& changes)
{
    Session s = session();
    SQLite::Statement find = s.query("SELECT id FROM tag_definitions WHERE name = ?", tag_name);
    if (!find.executeStep())
        return;
    // The updates below address the row by id because the first of them may change the name; a
    // later one that searched for tag_name would then find nothing.
    const qint64 id = find.getColumn(0).getInt64();
    // One statement per given field keeps every value a bound parameter.
    if (changes.new_name) {
        s.exec("UPDATE tag_definitions SET name = ? WHERE id = ?",
               sql::stored_text(*changes.new_name, "tag name").toLower(), id);
    }
    // A field that was not given gets no statement, so its column keeps its value.
    if (changes.color)
        s.exec("UPDATE tag_definitions SET color = ? WHERE id = ?",
               sql::stored_text(*changes.color, "colour"), id);
    if (changes.icon)
        s.exec("UPDATE tag_definitions SET icon = ? WHERE id = ?",
               sql::stored_text(*changes.icon, "icon"), id);
    if (changes.display_order) {
        s.exec("UPDATE tag_definitions SET display_order = ? WHERE id = ?", *changes.display_order,
               id);
    }
    s.commit();
}

void Store::delete_tag_definition(const QString& tag_name)
{
    Session s = session();
    SQLite::Statement find =
        s.query("SELECT id, is_system FROM tag_definitions WHERE name = ?", tag_name);
    if (!find.executeStep())
        return;
    // Both columns are read before anything is deleted; a definition without an is_system value
    // counts as an ordinary tag.
    const qint64 id = find.getColumn(0).getInt64();
    if (sql::optional_int(find.getColumn(1)).value_or(0) != 0)
        return; // system tags are never deleted
    // The asset links are found by name, as they hold no definition id. They go in the same commit
    // as the definition, so no reader sees one without the other.
    s.exec("DELETE FROM asset_tags WHERE tag_name = ?", tag_name);
    s.exec("DELETE FROM tag_definitions WHERE id = ?", id);
    s.commit();
}

void Store::rename_tag(const QString& old_name, const QString& new_name)
{
    // Both names are folded before they are compared, so renaming "Scales" to "scales" ends here.
    // Without this return the check below would find the tag's own definition and refuse the
    // rename.
    const QString from = old_name.toLower();
    const QString to = sql::stored_text(new_name, "tag name").toLower();
    if (from == to)
        return;
    Session s = session();
    // The check comes before the updates, so a refused rename changes nothing. Callers can tell
    // the refusal by its ValueError; tag_edits catches it to report the rename and go on.
    SQLite::Statement taken =
        s.query("SELECT EXISTS (SELECT 1 FROM tag_definitions WHERE name = ?)", to);
    if (query_is_true(taken))
        throw ValueError(QStringLiteral("Tag '%1' already exists.").arg(to));
    // The links and the definition change under one commit, since a link finds its definition
    // through the name alone. An old name without a definition is no error: the last update then
    // matches no row.
    s.exec("UPDATE asset_tags SET tag_name = ? WHERE tag_name = ?", to, from);
    s.exec("UPDATE collection_tags SET tag_name = ? WHERE tag_name = ?", to, from);
    s.exec("UPDATE tag_definitions SET name = ? WHERE name = ?", to, from);
    s.commit();
}

void Store::add_asset_tag(qint64 asset_id, const QString& tag_name)
{
    Session s = session();
    // The numbered parameters let two bound values serve both the insert and the check. If the
    // pair is already linked, the SELECT yields no row and nothing is inserted, so adding a tag
    // twice leaves one link.
    s.exec("INSERT INTO asset_tags (asset_id, tag_name) SELECT ?1, ?2 WHERE NOT EXISTS "
           "(SELECT 1 FROM asset_tags WHERE asset_id = ?1 AND tag_name = ?2)",
           asset_id, sql::stored_text(tag_name, "tag name").toLower());
    s.commit();
}

void Store::remove_asset_tag(qint64 asset_id, const QString& tag_name)
{
    Session s = session();
    // Removing a tag the asset does not have matches no row and is not an error.
    s.exec("DELETE FROM asset_tags WHERE asset_id = ? AND tag_name = ?", asset_id,
           tag_name.toLower());
    s.commit();
}

QStringList Store::get_asset_tags(qint64 asset_id)
{
    Session s = read_session();
    // The names come in the order of the link ids, not alphabetically.
    SQLite::Statement read =
        s.query("SELECT tag_name FROM asset_tags WHERE asset_id = ? ORDER BY id", asset_id);
    QStringList names;
    while (read.executeStep())
        names.append(sql::text(read.getColumn(0)));
    return names;
}

std::vector<Asset> Store::get_assets_by_tag(const QString& tag_name)
{
    Session s = read_session();
    // The subquery yields each asset once even if a link were stored twice, where a join would
    // repeat it. Without an ORDER BY the order of the result is not fixed.
    SQLite::Statement read =
        s.query(select_from(rows::ASSET_COLUMNS, "assets",
                            "WHERE id IN (SELECT asset_id FROM asset_tags WHERE tag_name = ?)"),
                tag_name.toLower());
    return all_rows(read, rows::read_asset);
}

void Store::add_collection_tag(qint64 collection_id, const QString& tag_name)
{
    Session s = session();
    // The same guard as in add_asset_tag: a second call with the same pair adds no row.
    s.exec("INSERT INTO collection_tags (collection_id, tag_name) SELECT ?1, ?2 WHERE NOT EXISTS "
           "(SELECT 1 FROM collection_tags WHERE collection_id = ?1 AND tag_name = ?2)",
           collection_id, sql::stored_text(tag_name, "tag name"));
    s.commit();
}

void Store::remove_collection_tag(qint64 collection_id, const QString& tag_name)
{
    Session s = session();
    // Both columns have to match, so the collection's other tags and the same tag on other
    // collections stay.
    s.exec("DELETE FROM collection_tags WHERE collection_id = ? AND tag_name = ?", collection_id,
           tag_name);
    s.commit();
}

QStringList Store::get_collection_tags(qint64 collection_id)
{
    Session s = read_session();
    SQLite::Statement read = s.query(
        "SELECT tag_name FROM collection_tags WHERE collection_id = ? ORDER BY id", collection_id);
    QStringList names;
    while (read.executeStep())
        names.append(sql::text(read.getColumn(0)));
    return names;
}

std::vector<Collection> Store::get_collections_by_tag(const QString& tag_name)
{
    Session s = read_session();
    // As for assets, IN keeps a collection from appearing more than once, and the order is left
    // open.
    SQLite::Statement read = s.query(
        select_from(rows::COLLECTION_COLUMNS, "collections",
                    "WHERE id IN (SELECT collection_id FROM collection_tags WHERE tag_name = ?)"),
        tag_name);
    return all_rows(read, rows::read_collection);
}

} // namespace korvane
