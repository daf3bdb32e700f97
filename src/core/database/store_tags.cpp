#include "core/database/record_rows.h"
#include "core/database/store.h"

namespace korvane {

TagDefinition Store::add_tag_definition(const QString& name, const QString& color,
                                        const std::optional<QString>& icon,
                                        std::optional<int> display_order)
{
    Session s = session();
    if (!display_order) {
        SQLite::Statement max_order =
            s.query("SELECT COALESCE(MAX(display_order), 0) FROM tag_definitions");
        max_order.executeStep();
        display_order = max_order.getColumn(0).getInt() + 1;
    }
    s.exec("INSERT INTO tag_definitions (name, color, icon, display_order, is_system) "
           "VALUES (?, ?, ?, ?, 0)",
           name.toLower(), color, icon, display_order);
    const qint64 id = s.last_insert_id();
    SQLite::Statement read = s.query(std::string("SELECT ") + rows::TAG_DEFINITION_COLUMNS +
                                         " FROM tag_definitions WHERE id = ?",
                                     id);
    read.executeStep();
    TagDefinition created = rows::read_tag_definition(read);
    s.commit();
    return created;
}

} // namespace korvane
