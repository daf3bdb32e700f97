#include "core/database/sql.h"

#include "core/errors.h"

#include <QStringDecoder>
#include <QTimeZone>

#include <limits>

namespace korvane::sql {

namespace {

// "YYYY-MM-DD HH:MM:SS" read digit by digit: QDateTime::fromString goes through local time,
// which asks the system's time-zone files on every call and dominates reading long lists.
std::optional<QDateTime> parse_plain_timestamp(const QString& stored)
{
    if (stored.size() != 19 || stored[4] != u'-' || stored[7] != u'-' || stored[10] != u' ' ||
        stored[13] != u':' || stored[16] != u':')
        return std::nullopt;
    const auto number = [&stored](int from, int length, bool* ok) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = stored[i].unicode();
            if (c < u'0' || c > u'9')
                *ok = false;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    bool ok = true;
    const QDate date(number(0, 4, &ok), number(5, 2, &ok), number(8, 2, &ok));
    const QTime time(number(11, 2, &ok), number(14, 2, &ok), number(17, 2, &ok));
    if (!ok || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC); // fits in QDateTime's small form: no allocation
}

} // namespace

const QString& stored_text(const QString& value, const char* field)
{
    if (!value.isValidUtf16()) {
        throw ValueError(QStringLiteral("The %1 contains text that cannot be stored.")
                             .arg(QString::fromUtf8(field)));
    }
    return value;
}

std::string utf8(const QString& value)
{
    if (!value.isValidUtf16())
        throw ValueError(QStringLiteral("The text contains characters that cannot be stored."));
    return value.toStdString();
}

QString text(const SQLite::Column& column)
{
    const char* bytes = column.getText(""); // before getBytes(), which measures the converted text
    const QByteArrayView utf8_bytes(bytes, column.getBytes());
    // QString::fromUtf8 drops a leading U+FEFF; only such texts take the slower decoder that
    // keeps it (Stateless: each column on its own).
    if (!utf8_bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8_bytes);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8_bytes);
}

int next_int(qint64 last, const QString& what)
{
    if (last >= std::numeric_limits<int>::max())
        throw ValueError(QStringLiteral("The %1 has no room for another entry.").arg(what));
    return static_cast<int>(last + 1);
}

QDateTime parse_timestamp(const QString& stored)
{
    if (std::optional<QDateTime> plain = parse_plain_timestamp(stored))
        return *plain;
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
