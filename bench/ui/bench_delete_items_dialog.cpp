// The delete dialog on 1,000 selected rows (900 files and 100 collections of 10 members, every
// file in a collection and a tenth of them in playlists) in a library of 10,000 assets: opening it
// up to its first paint, and deleting everything it lists.

#include "bench_main.h"
#include "core/database/store.h"
#include "ui/library/delete_items_dialog.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvane;

namespace {

constexpr int ASSET_COUNT = 10000;
constexpr int SELECTED_ASSETS = 900;
constexpr int SELECTED_COLLECTIONS = 100;
constexpr int MEMBERS = 10;
constexpr int PLAYLISTS = 20;

struct Selection {
    std::vector<LibraryRow> assets;
    std::vector<LibraryRow> collections;
};

test::TemporaryStore& library()
{
    static std::unique_ptr<test::TemporaryStore> db = [] {
        auto made = std::make_unique<test::TemporaryStore>();
        Session s = made->store().session();
        for (int i = 1; i <= ASSET_COUNT; ++i) {
            s.exec("INSERT INTO assets (name, path, kind) VALUES (?, ?, 'application/pdf')",
                   QStringLiteral("Piece %1").arg(i), QStringLiteral("/library/%1.pdf").arg(i));
        }
        for (int p = 1; p <= PLAYLISTS; ++p)
            s.exec("INSERT INTO playlists (name, archived) VALUES (?, 0)",
                   QStringLiteral("Playlist %1").arg(p));
        for (int c = 1; c <= SELECTED_COLLECTIONS * 2; ++c) {
            s.exec("INSERT INTO collections (name) VALUES (?)",
                   QStringLiteral("Collection %1").arg(c));
            for (int m = 0; m < MEMBERS; ++m) {
                s.exec("INSERT INTO collection_items (collection_id, asset_id, position) "
                       "VALUES (?, ?, ?)",
                       c, ((c - 1) * MEMBERS + m) % ASSET_COUNT + 1, m);
            }
            s.exec("INSERT INTO playlist_items (playlist_id, item_type, item_id, position) "
                   "VALUES (?, 'collection', ?, ?)",
                   c % PLAYLISTS + 1, c, c);
        }
        for (int i = 1; i <= ASSET_COUNT; i += 10) {
            s.exec("INSERT INTO playlist_items (playlist_id, item_type, item_id, position) "
                   "VALUES (?, 'asset', ?, ?)",
                   i % PLAYLISTS + 1, i, i);
        }
        s.commit();
        return made;
    }();
    return *db;
}

// The first collections and the files after their members.
Selection selection()
{
    Selection chosen;
    for (int c = 1; c <= SELECTED_COLLECTIONS; ++c) {
        chosen.collections.push_back(LibraryRow::named(c, QStringLiteral("Collection %1").arg(c),
                                                       QStringLiteral("collection")));
    }
    for (int i = 0; i < SELECTED_ASSETS; ++i) {
        const int id = SELECTED_COLLECTIONS * MEMBERS + 1 + i;
        chosen.assets.push_back(
            LibraryRow::named(id, QStringLiteral("Piece %1").arg(id), QStringLiteral("asset")));
    }
    return chosen;
}

void open_dialog(benchmark::State& state)
{
    const Selection chosen = selection();
    for (auto _ : state) {
        DeleteItemsDialog dialog(library().store(), chosen.assets, chosen.collections);
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.tree()->viewport()->grab());
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(open_dialog)->Unit(benchmark::kMillisecond);

// Every listed item deleted, on a fresh copy of the library each time.
void delete_all(benchmark::State& state)
{
    const Selection chosen = selection();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("library.db"));
        QFile::copy(library().path(), copy);
        Store store(copy);
        const DeleteItemsDialog::Selections selections =
            DeleteItemsDialog(store, chosen.assets, chosen.collections).get_selections();
        const std::vector<qint64> assets(selections.assets_to_delete.begin(),
                                         selections.assets_to_delete.end());
        const std::vector<qint64> collections(selections.collections_to_delete.begin(),
                                              selections.collections_to_delete.end());
        state.ResumeTiming();
        const LibraryDeletion result = store.delete_library_items(assets, collections);
        if (result.deleted != int(assets.size() + collections.size()))
            state.SkipWithError("not everything was deleted");
    }
}
BENCHMARK(delete_all)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_benchmarks<QApplication>(argc, argv, [] { library(); });
}
