#include "core/database/sql.h"

#include <QTimeZone>

namespace korvane::sql {

QDateTime parse_timestamp(const QString& stored)
{
    QString iso = stored.trimmed();
    iso.replace(u' ', u'T');
    QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    time.setTimeZone(QTimeZone::utc());
    return time;
}

std::optional<QDateTime> optional_timestamp(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return parse_timestamp(text(column));
}

} // namespace korvane::sql
