#pragma once

#include "core/database/session.h"

#include <QChar>
#include <QString>

namespace korvane::bench {

// Library rows of the kinds a real library mixes, inserted through `s` with ids 1..count: every
// tenth a web link, every tenth (offset 5) an audio file, the rest PDFs; every tenth (offset 3)
// tagged "song". Names start with A to Z in turn, so searches match a share of them.
inline void insert_mixed_assets(Session& s, int count)
{
    for (int i = 0; i < count; ++i) {
        const bool link = i % 10 == 0;
        const bool audio = i % 10 == 5;
        const QString name = QStringLiteral("%1 Piece %2").arg(QChar(u'A' + i % 26)).arg(i);
        s.exec("INSERT INTO assets (name, path, kind) VALUES (?, ?, ?)", name,
               link    ? QStringLiteral("https://example.org/%1").arg(i)
               : audio ? QStringLiteral("/library/%1.mp3").arg(i)
                       : QStringLiteral("/library/%1.pdf").arg(i),
               link    ? QStringLiteral("url")
               : audio ? QStringLiteral("audio/mpeg")
                       : QStringLiteral("application/pdf"));
        if (i % 10 == 3)
            s.exec("INSERT INTO asset_tags (asset_id, tag_name) VALUES (?, 'song')", i + 1);
    }
}

} // namespace korvane::bench
