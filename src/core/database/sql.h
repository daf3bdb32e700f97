#pragma once

#include <QDateTime>
#include <QString>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <type_traits>

// Conversions between SQLite values and the records' Qt types. Every value reaches SQL as a bound
// parameter; no text is ever spliced into a statement.
namespace korvane::sql {

inline void bind(SQLite::Statement& stmt, int index, const QString& value)
{
    stmt.bind(index, value.toStdString());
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

inline QString text(const SQLite::Column& column)
{
    const char* utf8 = column.getText(""); // before getBytes(), which measures the converted text
    return QString::fromUtf8(utf8, column.getBytes());
}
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

// SQLite's CURRENT_TIMESTAMP text ("YYYY-MM-DD HH:MM:SS", UTC) as a UTC date-time.
QDateTime parse_timestamp(const QString& stored);
std::optional<QDateTime> optional_timestamp(const SQLite::Column& column);

} // namespace korvane::sql
