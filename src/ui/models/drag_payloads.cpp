#include "ui/models/drag_payloads.h"

#include <QMimeData>
#include <QStringList>
#include <QVariant>

namespace korvane::drag_payloads {

QByteArray encode_numbers(const std::vector<qint64>& numbers)
{
    QByteArray payload;
    for (const qint64 number : numbers) {
        if (!payload.isEmpty())
            payload += ',';
        payload += QByteArray::number(number);
    }
    return payload;
}

std::vector<qint64> decode_numbers(const QByteArray& payload)
{
    std::vector<qint64> numbers;
    const QStringList pieces = QString::fromUtf8(payload).split(u',', Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok, 10);
        if (!ok)
            return {};
        numbers.push_back(number);
    }
    return numbers;
}

std::optional<std::vector<qint64>> read_numbers(const QMimeData& data, const QString& mime_type)
{
    if (!data.hasFormat(mime_type))
        return std::nullopt;
    return decode_numbers(data.data(mime_type));
}

void write_library_ids(QMimeData& data, const std::vector<qint64>& asset_ids,
                       const std::vector<qint64>& collection_ids)
{
    data.setData(ASSET_IDS_MIME, encode_numbers(asset_ids));
    data.setData(COLLECTION_IDS_MIME, encode_numbers(collection_ids));
}

void write_item_row(QMimeData& data, int row)
{
    data.setText(QString::fromLatin1(encode_numbers({row})));
}

std::optional<int> read_item_row(const QMimeData& data)
{
    if (!data.hasText())
        return std::nullopt;
    const std::vector<qint64> rows = decode_numbers(data.text().toUtf8());
    if (rows.size() != 1 || rows.front() < 0)
        return std::nullopt;
    return static_cast<int>(rows.front());
}

namespace {
constexpr char ORIGIN_PROPERTY[] = "korvane_drag_origin";
}

void set_origin(QMimeData& data, const QObject* origin)
{
    data.setProperty(ORIGIN_PROPERTY, QVariant::fromValue(reinterpret_cast<quintptr>(origin)));
}

const QObject* origin_of(const QMimeData& data)
{
    return reinterpret_cast<const QObject*>(data.property(ORIGIN_PROPERTY).value<quintptr>());
}

} // namespace korvane::drag_payloads
