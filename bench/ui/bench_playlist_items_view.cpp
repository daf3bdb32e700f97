// Dropping 1,000 library rows onto the loaded playlist of the library window: the entries are
// written, the list and the total time reloaded. The playlist is emptied between iterations,
// outside the timing.

#include "bench_main.h"
#include "core/database/store.h"
#include "ui/library/library_window.h"
#include "ui/library/playlist_items_view.h"
#include "ui/models/drag_payloads.h"
#include "ui/models/playlist_items_model.h"

#include <QApplication>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvane;

namespace {

constexpr int DROPPED_ROWS = 1000;

test::TemporaryStore& library()
{
    static std::unique_ptr<test::TemporaryStore> db = [] {
        auto made = std::make_unique<test::TemporaryStore>();
        Session s = made->store().session();
        for (int i = 0; i < DROPPED_ROWS; ++i) {
            s.exec("INSERT INTO assets (name, path, kind, practice_time) VALUES (?, ?, ?, ?)",
                   QStringLiteral("Piece %1").arg(i), QStringLiteral("/library/%1.pdf").arg(i),
                   QStringLiteral("application/pdf"), 1 + i % 10);
        }
        s.exec("INSERT INTO playlists (name, archived) VALUES ('Target', 0)");
        s.commit();
        return made;
    }();
    return *db;
}

void drop_library_rows(benchmark::State& state)
{
    Store& store = library().store();
    LibraryWindow window(store);
    window.show();
    window.playlist_list()->setCurrentIndex(window.playlist_list()->model()->index(0, 0));
    std::vector<qint64> ids;
    for (const Asset& asset : store.list_assets())
        ids.push_back(asset.id);
    QMimeData data;
    drag_payloads::write_library_ids(data, ids, {});
    QWidget* viewport = window.playlist_items_view()->viewport();
    const QPoint point(10, 10);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;

    for (auto _ : state) {
        state.PauseTiming();
        {
            Session s = store.session();
            s.exec("DELETE FROM playlist_items");
            s.commit();
        }
        state.ResumeTiming();
        QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        if (window.pl_items_model()->rowCount() != DROPPED_ROWS)
            state.SkipWithError("the drop did not add the rows");
    }
}
BENCHMARK(drop_library_rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_benchmarks<QApplication>(argc, argv, [] { library(); });
}
