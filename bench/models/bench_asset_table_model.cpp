// The library table at 20,000 assets and 500 collections: a refresh (two list reads and one
// member count query) and a sort by each column in both directions, by the model itself and, for
// comparison, through a QSortFilterProxyModel over it.

#include "bench_main.h"
#include "core/database/store.h"
#include "ui/models/asset_table_model.h"

#include <QCoreApplication>
#include <QSortFilterProxyModel>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvane;

namespace {

constexpr int ASSET_COUNT = 20000;
constexpr int COLLECTION_COUNT = 500;
constexpr int MEMBERS_PER_COLLECTION = 20;

// Filled in one unit of work; creation times repeat so that same-second ties occur.
test::TemporaryStore& large_library()
{
    static std::unique_ptr<test::TemporaryStore> library = [] {
        auto db = std::make_unique<test::TemporaryStore>();
        Session s = db->store().session();
        for (int i = 0; i < ASSET_COUNT; ++i) {
            const bool link = i % 10 == 0;
            const QString name = QStringLiteral("%1 Piece %2").arg(QChar(u'A' + i % 26)).arg(i);
            s.exec("INSERT INTO assets (name, path, kind, created_at, practice_time) "
                   "VALUES (?, ?, ?, datetime('2024-01-01', ?), ?)",
                   name,
                   link ? QStringLiteral("https://example.org/%1").arg(i)
                        : QStringLiteral("/library/%1.pdf").arg(i),
                   link ? QStringLiteral("url") : QStringLiteral("application/pdf"),
                   QStringLiteral("+%1 seconds").arg(i / 3), i % 60);
        }
        for (int c = 1; c <= COLLECTION_COUNT; ++c) {
            s.exec("INSERT INTO collections (name, created_at, practice_time) "
                   "VALUES (?, datetime('2024-01-01', ?), ?)",
                   QStringLiteral("Collection %1").arg(c),
                   QStringLiteral("+%1 seconds").arg(c * 40), c % 30);
            for (int m = 0; m < MEMBERS_PER_COLLECTION; ++m)
                s.exec("INSERT INTO collection_items (collection_id, asset_id, position) "
                       "VALUES (?, ?, ?)",
                       c, (c * 37 + m * 101) % ASSET_COUNT + 1, m);
        }
        s.commit();
        return db;
    }();
    return *library;
}

void refresh(benchmark::State& state)
{
    AssetTableModel model(large_library().store());
    for (auto _ : state) {
        model.refresh();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(refresh)->Unit(benchmark::kMillisecond);

// The part of a refresh that is the store's: the two list reads and the member count query.
void store_reads(benchmark::State& state)
{
    Store& store = large_library().store();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.list_assets());
        benchmark::DoNotOptimize(store.list_collections());
        benchmark::DoNotOptimize(store.collection_member_counts());
    }
}
BENCHMARK(store_reads)->Unit(benchmark::kMillisecond);

// Each sort starts from the newest-first order of a fresh refresh.
void sort(benchmark::State& state)
{
    AssetTableModel model(large_library().store());
    const int column = static_cast<int>(state.range(0));
    const auto order = state.range(1) == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    for (auto _ : state) {
        state.PauseTiming();
        model.refresh();
        state.ResumeTiming();
        model.sort(column, order);
    }
}
BENCHMARK(sort)
    ->ArgNames({"column", "descending"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The same sorts through the proxy that a view could put in front of the model instead.
void proxy_sort(benchmark::State& state)
{
    AssetTableModel model(large_library().store());
    model.refresh();
    const int column = static_cast<int>(state.range(0));
    const auto order = state.range(1) == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    for (auto _ : state) {
        state.PauseTiming();
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        state.ResumeTiming();
        proxy.sort(column, order);
        benchmark::DoNotOptimize(proxy.index(0, 0));
    }
}
BENCHMARK(proxy_sort)
    ->ArgNames({"column", "descending"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_benchmarks<QCoreApplication>(argc, argv);
}
