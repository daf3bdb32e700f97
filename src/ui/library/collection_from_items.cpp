/*
 * Turns asset ids or file paths into a stored collection and opens the edit dialog on it. Both
 * public functions end in create_and_edit(); the one for files first adds the paths to the library
 * and looks up their ids. The helper lets exceptions pass, and the public functions catch them and
 * show an error box.
 */
#include "ui/library/collection_from_items.h"

#include "core/database/store.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/library/item_edit_dialog.h"
#include "ui/library/library_view_host.h"

#include <QMessageBox>

#include <exception>
#include <stdexcept>

namespace korvane {

namespace {

// Store errors reach the caller.
void create_and_edit(QWidget* parent, LibraryViewHost& host, const QString& name,
                     const std::vector<qint64>& asset_ids)
{
    Store& store = host.library_store();
    store.create_collection(name, asset_ids);
    // The new collection's id is needed for its row and for the dialog, so it is read back by
    // name.
    const std::optional<Collection> collection = store.get_collection_by_name(name);
    if (!collection)
        throw std::runtime_error("Failed to create collection");
    // The collection's row comes first, then its members in the order of asset_ids.
    std::vector<LibraryRow> rows{
        LibraryRow::named(collection->id, collection->name, QStringLiteral("collection"))};
    for (const qint64 id : asset_ids) {
        // An id for which the store returns no asset gets no row.
        if (const std::optional<Asset> asset = store.get_asset(id))
            rows.push_back(LibraryRow::named(asset->id, asset->name, QStringLiteral("asset")));
    }
    ItemEditDialog dialog(rows, store, parent, ItemEditDialog::Mode::CreateCollection,
                          collection->id);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Runs after a cancel too: the collection was stored before the dialog opened, so the library
    // view has to catch up with either outcome.
    host.apply_all_filters();
    if (accepted) {
        host.show_status(
            QStringLiteral("Created collection '%1' with %2 files").arg(name).arg(asset_ids.size()),
            3000);
    }
}

void show_creation_error(QWidget* parent, const std::exception& error)
{
    show_error_box(parent, QStringLiteral("Error Creating Collection"),
                   QStringLiteral("An error occurred:"), QString::fromUtf8(error.what()));
}

} // namespace

void create_collection_of_assets(QWidget* parent, LibraryViewHost& host, const QString& name,
                                 const std::vector<qint64>& asset_ids)
{
    try {
        create_and_edit(parent, host, name, asset_ids);
    } catch (const std::exception& error) {
        show_creation_error(parent, error);
    }
}

void create_collection_of_files(QWidget* parent, LibraryViewHost& host, const QString& name,
                                const QStringList& paths)
{
    try {
        Store& store = host.library_store();
        // No review dialog on this route: the edit dialog that follows shows the files.
        store.add_assets(paths);
        // Looks up all the paths, not just newly added ones, so files already in the library join
        // as well.
        const std::vector<qint64> ids = store.get_assets_by_paths(paths);
        // Stops here so that no collection without members is created.
        if (ids.empty()) {
            QMessageBox::warning(parent, QStringLiteral("No Assets Found"),
                                 QStringLiteral("Could not find assets for the selected files."));
            return;
        }
        create_and_edit(parent, host, name, ids);
    } catch (const std::exception& error) {
        show_creation_error(parent, error);
    }
}

} // namespace korvane
