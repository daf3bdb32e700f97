#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Practice-setting vocabulary shared by the practice window, the timer window and the library.
namespace korvane {

// Subdivision key to its display text, and back. Keys are what the library stores.
extern const QHash<QString, QString> SUBDIVISION_MAP;
extern const QHash<QString, QString> SUBDIVISION_KEY_MAP;
// The display texts in the order the Division controls offer them.
extern const QStringList SUBDIVISION_DISPLAY_LABELS;

inline const QString DEFAULT_SUBDIVISION = QStringLiteral("quarter");

// The time signatures the metronome controls offer.
extern const QStringList TIME_SIGNATURES;
inline const QString DEFAULT_TIME_SIGNATURE = QStringLiteral("4/4");

// Display text of a subdivision key; "Quarter Notes" for no key or a key not in the map.
QString subdivision_label(const std::optional<QString>& key);

// Key of a subdivision display text; "quarter" for a text not in the map.
QString subdivision_key(const QString& label);

} // namespace korvane
