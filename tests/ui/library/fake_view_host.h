#pragma once

// A library window stand-in for the library's views: it shows every library row in its model and
// records what the views asked of it.

#include "core/database/store.h"
#include "ui/library/library_view_host.h"
#include "ui/models/asset_table_model.h"

#include <QStringList>

#include <stdexcept>
#include <vector>

namespace korvane::test {

class FakeViewHost : public LibraryViewHost {
public:
    explicit FakeViewHost(Store& store)
        : model(store)
        , store_(store)
    {
        model.refresh(store.list_assets(), store.list_collections(), std::nullopt, std::nullopt);
    }

    Store& library_store() override { return store_; }
    void apply_all_filters() override
    {
        if (fail_reads)
            throw std::runtime_error("disk I/O error");
        ++filter_runs;
        model.refresh(store_.list_assets(), store_.list_collections(), std::nullopt, std::nullopt);
    }
    void show_status(const QString& text, int) override { statuses << text; }
    bool edit_rows(const std::vector<LibraryRow>& rows) override
    {
        for (const LibraryRow& row : rows)
            edited << row.name;
        return save_edits;
    }
    std::optional<qint64> loaded_playlist_id() const override { return playlist; }
    void reload_playlist_items() override { ++playlist_reloads; }
    void on_add_selected_to_playlist() override { ++playlist_additions; }
    std::optional<qint64> active_collection_id() const override { return collection; }
    void reload_collection_items() override { ++collection_reloads; }
    void clear_collection_items() override
    {
        collection.reset();
        ++collection_clears;
    }
    void show_collection_items_tab() override { ++collection_tab_shown; }

    AssetTableModel model;
    std::optional<qint64> playlist;
    std::optional<qint64> collection;
    bool save_edits = true;
    bool fail_reads = false;
    QStringList statuses;
    QStringList edited;
    int filter_runs = 0;
    int playlist_reloads = 0;
    int playlist_additions = 0;
    int collection_reloads = 0;
    int collection_clears = 0;
    int collection_tab_shown = 0;

private:
    Store& store_;
};

} // namespace korvane::test
