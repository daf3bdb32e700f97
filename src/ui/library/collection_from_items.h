#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace korvane {

class LibraryViewHost;

// Makes the collection `name` of these assets, in this order, and opens the item edit dialog on
// it and its members; cancelling that dialog takes the collection back while the assets stay.
// Failures, a name already taken among them, are shown in an error box.
void create_collection_of_assets(QWidget* parent, LibraryViewHost& host, const QString& name,
                                 const std::vector<qint64>& asset_ids);

// As above for files, after adding those that are not in the library yet.
void create_collection_of_files(QWidget* parent, LibraryViewHost& host, const QString& name,
                                const QStringList& paths);

} // namespace korvane
