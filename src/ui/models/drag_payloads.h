#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QMimeData;
class QObject;

// The drag-and-drop payloads that travel between the library's own views. Every producer and
// every reader goes through these functions, so the format lives in one place: decimal numbers
// joined by "," with no spaces and no terminator.
namespace korvane::drag_payloads {

// One playlist row of the playlist list (row numbers from 0).
inline const QString PLAYLIST_ROW_MIME = QStringLiteral("application/x-playlist-row");
// Library table rows: a drag always carries both types, either of them possibly empty.
inline const QString ASSET_IDS_MIME = QStringLiteral("application/x-library-asset-ids");
inline const QString COLLECTION_IDS_MIME = QStringLiteral("application/x-library-collection-ids");

QByteArray encode_numbers(const std::vector<qint64>& numbers);

// Reads the bytes as UTF-8, splits at ",", drops empty pieces and reads each piece as a decimal
// number. A payload with a piece that is not a number is unreadable and yields no numbers.
std::vector<qint64> decode_numbers(const QByteArray& payload);

// The numbers of the entry of that type, or no value when the drag carries no such entry.
std::optional<std::vector<qint64>> read_numbers(const QMimeData& data, const QString& mime_type);

// The library table's drag: both id lists, each in the order of the dragged selection.
void write_library_ids(QMimeData& data, const std::vector<qint64>& asset_ids,
                       const std::vector<qint64>& collection_ids);

// A playlist entry's own drag within the playlist items view: its row number as plain text.
void write_item_row(QMimeData& data, int row);
std::optional<int> read_item_row(const QMimeData& data);

// The view a drag left, recorded on the payload itself: a drag within this program hands the
// same payload object to the drop, so a view knows its own rows even where the platform's drag
// does not name a source.
void set_origin(QMimeData& data, const QObject* origin);
const QObject* origin_of(const QMimeData& data);

} // namespace korvane::drag_payloads
