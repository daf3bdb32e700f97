#include "core/database/store_support.h"

#include "core/database/sql.h"

#include <algorithm>

namespace korvane::store_support {

QStringList names_sorted_case_folded(SQLite::Statement& stmt)
{
    QStringList names;
    while (stmt.executeStep())
        names.append(sql::text(stmt.getColumn(0)));
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

bool query_is_true(SQLite::Statement& stmt)
{
    return stmt.executeStep() && stmt.getColumn(0).getInt64() != 0;
}

} // namespace korvane::store_support
