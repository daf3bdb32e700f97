// The item edit dialog after an import of 1,000 files into a library of 20,000, a tenth of them
// tagged: construction, show and the events up to the table's first paint.

#include "bench_main.h"
#include "core/database/store.h"
#include "ui/library/item_edit_dialog.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace korvane;

namespace {

constexpr int LIBRARY_SIZE = 20000;
constexpr int IMPORTED = 1000;

struct Import {
    std::unique_ptr<test::TemporaryStore> db = std::make_unique<test::TemporaryStore>();
    std::vector<LibraryRow> rows;
};

Import& import()
{
    static Import import = [] {
        Import made;
        Session s = made.db->store().session();
        for (int i = 1; i <= LIBRARY_SIZE; ++i) {
            s.exec("INSERT INTO assets (name, path, kind) VALUES (?, ?, 'application/pdf')",
                   QStringLiteral("Piece %1").arg(i), QStringLiteral("/library/%1.pdf").arg(i));
            if (i % 10 == 3)
                s.exec("INSERT INTO asset_tags (asset_id, tag_name) VALUES (?, 'song')", i);
        }
        s.commit();
        // The newest files, as an import hands them over.
        for (int i = LIBRARY_SIZE - IMPORTED + 1; i <= LIBRARY_SIZE; ++i)
            made.rows.push_back(
                LibraryRow::named(i, QStringLiteral("Piece %1").arg(i), QStringLiteral("asset")));
        return made;
    }();
    return import;
}

void open_import_dialog(benchmark::State& state)
{
    Import& data = import();
    for (auto _ : state) {
        ItemEditDialog dialog(data.rows, data.db->store(), nullptr, ItemEditDialog::Mode::Import);
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.table()->viewport()->grab());
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(open_import_dialog)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_benchmarks<QApplication>(argc, argv, [] { import(); });
}
