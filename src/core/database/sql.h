#pragma once

#include <QDateTime>
#include <QString>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string>
#include <type_traits>

// Conversions between SQLite values and the records' Qt types. Every value reaches SQL as a bound
// parameter; no text is ever spliced into a statement.
namespace korvane::sql {

// User text on its way into the library, refused with a ValueError naming `field` ("name",
// "notes" ...) when it holds a lone UTF-16 surrogate: UTF-8 cannot carry one, and it would be
// stored as "?", so that two different names could end up the same. Operations call it on the
// text they are given; bind() refuses such text as well, with a message that cannot name it.
const QString& stored_text(const QString& value, const char* field);
inline const std::optional<QString>& stored_text(const std::optional<QString>& value,
                                                 const char* field)
{
    if (value)
        stored_text(*value, field);
    return value;
}

// The UTF-8 bytes of a text to store (see stored_text).
std::string utf8(const QString& value);

inline void bind(SQLite::Statement& stmt, int index, const QString& value)
{
    stmt.bind(index, utf8(value));
}
inline void bind(SQLite::Statement& stmt, int index, const char* value)
{
    stmt.bind(index, value);
}
inline void bind(SQLite::Statement& stmt, int index, bool value)
{
    stmt.bind(index, value ? 1 : 0);
}
template <typename T>
requires std::is_integral_v<T>
inline void bind(SQLite::Statement& stmt, int index, T value)
{
    stmt.bind(index, static_cast<int64_t>(value));
}
inline void bind(SQLite::Statement& stmt, int index, double value)
{
    stmt.bind(index, value);
}
inline void bind(SQLite::Statement& stmt, int index, std::nullopt_t)
{
    stmt.bind(index);
}
template <typename T>
inline void bind(SQLite::Statement& stmt, int index, const std::optional<T>& value)
{
    if (value)
        bind(stmt, index, *value);
    else
        stmt.bind(index);
}

// Binds the arguments to parameters 1, 2, 3 ... in order.
template <typename... Args> void bind_all(SQLite::Statement& stmt, const Args&... args)
{
    int index = 1;
    (bind(stmt, index++, args), ...);
}

// The column's text exactly as stored: unlike QString::fromUtf8, a leading U+FEFF is kept.
QString text(const SQLite::Column& column);
inline std::optional<QString> optional_text(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return text(column);
}
inline std::optional<int> optional_int(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return column.getInt();
}

// The number after `last` in an int column of the records (a position, a display order). Past
// INT_MAX the record could not hold what is stored, so the addition is refused with a
// ValueError naming `what` instead.
int next_int(qint64 last, const QString& what);

// SQLite's CURRENT_TIMESTAMP text ("YYYY-MM-DD HH:MM:SS", UTC) as a UTC date-time.
QDateTime parse_timestamp(const QString& stored);
std::optional<QDateTime> optional_timestamp(const SQLite::Column& column);

} // namespace korvane::sql
