#pragma once

#include <QStringList>

class QMimeData;

namespace korvane {

// What a drop from another application brings to the library.
struct DroppedItems {
    QStringList paths; // local files and packages (directories with an extension), in drop order
    QStringList links; // web addresses, in drop order

    bool empty() const { return paths.isEmpty() && links.isEmpty(); }
};

// The addresses a drag carries, in order: "text/uri-list" (comment lines skipped), or else the
// browsers' own "text/x-moz-url" (UTF-16) and "_NETSCAPE_URL", which give an address followed by
// its title on the next line.
QStringList dropped_addresses(const QMimeData& data);

// Sorts the addresses: a local file gives its path without trailing separators, kept when it names
// an existing file or a directory whose name has an extension; any other address is kept as a web
// link when it begins with "http://", "https://" or "www.". The rest is left out.
DroppedItems sort_dropped_urls(const QMimeData& data);

} // namespace korvane
