#include "core/practice/practice_settings.h"

namespace korvane {

PracticeSettings default_practice_settings()
{
    return {DEFAULT_PRACTICE_MINUTES, DEFAULT_BPM, QString(DEFAULT_SUBDIVISION),
            QString(DEFAULT_TIME_SIGNATURE), QString(DEFAULT_TIMER_MODE)};
}

QStringList subdivision_display_labels()
{
    QStringList labels;
    for (const Subdivision& subdivision : SUBDIVISIONS)
        labels << QString(subdivision.label);
    return labels;
}

QString subdivision_label(const std::optional<QString>& key)
{
    for (const Subdivision& subdivision : SUBDIVISIONS) {
        if (key && *key == subdivision.key)
            return QString(subdivision.label);
    }
    return QString(SUBDIVISIONS.front().label);
}

QString subdivision_key(QStringView label)
{
    for (const Subdivision& subdivision : SUBDIVISIONS) {
        if (label == subdivision.label)
            return QString(subdivision.key);
    }
    return QString(DEFAULT_SUBDIVISION);
}

int subdivision_ticks(QStringView key)
{
    for (const Subdivision& subdivision : SUBDIVISIONS) {
        if (key == subdivision.key)
            return subdivision.ticks_per_beat;
    }
    return 0;
}

QStringList time_signatures()
{
    return {QStringLiteral("2/4"), QStringLiteral("3/4"), QStringLiteral("4/4"),
            QStringLiteral("5/4"), QStringLiteral("6/8"), QStringLiteral("7/8")};
}

int beats_per_measure(const QString& time_signature)
{
    bool ok = false;
    const int beats = time_signature.section(u'/', 0, 0).trimmed().toInt(&ok);
    return ok && beats > 0 ? beats : 4;
}

} // namespace korvane
