#include "ui/constants.h"

namespace korvane {

const QStringList SUBDIVISION_DISPLAY_LABELS = {
    QStringLiteral("Quarter Notes"),
    QStringLiteral("Eighth Notes"),
    QStringLiteral("Triplets"),
    QStringLiteral("Sixteenth Notes"),
};

const QHash<QString, QString> SUBDIVISION_MAP = {
    {QStringLiteral("quarter"), QStringLiteral("Quarter Notes")},
    {QStringLiteral("eighth"), QStringLiteral("Eighth Notes")},
    {QStringLiteral("triplet"), QStringLiteral("Triplets")},
    {QStringLiteral("sixteenth"), QStringLiteral("Sixteenth Notes")},
};

const QHash<QString, QString> SUBDIVISION_KEY_MAP = {
    {QStringLiteral("Quarter Notes"), QStringLiteral("quarter")},
    {QStringLiteral("Eighth Notes"), QStringLiteral("eighth")},
    {QStringLiteral("Triplets"), QStringLiteral("triplet")},
    {QStringLiteral("Sixteenth Notes"), QStringLiteral("sixteenth")},
};

const QStringList TIME_SIGNATURES = {
    QStringLiteral("2/4"), QStringLiteral("3/4"), QStringLiteral("4/4"),
    QStringLiteral("5/4"), QStringLiteral("6/8"), QStringLiteral("7/8"),
};

QString subdivision_label(const std::optional<QString>& key)
{
    if (key) {
        const auto found = SUBDIVISION_MAP.constFind(*key);
        if (found != SUBDIVISION_MAP.cend())
            return *found;
    }
    return SUBDIVISION_DISPLAY_LABELS.first();
}

QString subdivision_key(const QString& label)
{
    return SUBDIVISION_KEY_MAP.value(label, DEFAULT_SUBDIVISION);
}

} // namespace korvane
