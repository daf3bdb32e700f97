// The playlist archive at 200 archived playlists of 50 entries (2,000 assets, every tenth tagged
// "song", every fifth entry a collection): one keystroke in the search field with a playlist's
// entries shown, a change of the type filter, a tag toggled, and opening the window (the reset
// that reads the archive).

#include "bench_library.h"
#include "bench_main.h"
#include "core/database/store.h"
#include "ui/library/playlist_archive_window.h"
#include "ui/library/tag_filter.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvane;

namespace {

constexpr int ASSET_COUNT = 2000;
constexpr int COLLECTION_COUNT = 100;
constexpr int PLAYLIST_COUNT = 200;
constexpr int ENTRIES_PER_PLAYLIST = 50;

test::TemporaryStore& large_archive()
{
    static std::unique_ptr<test::TemporaryStore> archive = [] {
        auto db = std::make_unique<test::TemporaryStore>();
        Session s = db->store().session();
        bench::insert_mixed_assets(s, ASSET_COUNT);
        for (int c = 1; c <= COLLECTION_COUNT; ++c) {
            s.exec("INSERT INTO collections (name) VALUES (?)",
                   QStringLiteral("Collection %1").arg(c));
        }
        for (int p = 1; p <= PLAYLIST_COUNT; ++p) {
            s.exec("INSERT INTO playlists (name, archived, archived_at) "
                   "VALUES (?, 1, CURRENT_TIMESTAMP)",
                   QStringLiteral("Playlist %1").arg(p));
            for (int e = 0; e < ENTRIES_PER_PLAYLIST; ++e) {
                const bool collection = e % 5 == 4;
                s.exec("INSERT INTO playlist_items (playlist_id, item_type, item_id, position) "
                       "VALUES (?, ?, ?, ?)",
                       p, collection ? QStringLiteral("collection") : QStringLiteral("asset"),
                       collection ? (p + e) % COLLECTION_COUNT + 1
                                  : (p * 37 + e * 101) % ASSET_COUNT + 1,
                       e);
            }
        }
        s.commit();
        return db;
    }();
    return *archive;
}

// The first playlist's entries are shown, so each change also redraws their highlighting.
std::unique_ptr<PlaylistArchiveWindow> open_archive()
{
    auto window = std::make_unique<PlaylistArchiveWindow>(large_archive().store(), nullptr);
    window->on_playlist_selected(window->playlist_list()->model()->index(0, 0));
    return window;
}

// Alternates between two texts that few or no entries hold, so that every iteration is a change
// that looks at every entry.
void search_keystroke(benchmark::State& state)
{
    const auto window = open_archive();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        window->search_box()->setText(longer ? QStringLiteral("piece 1999")
                                             : QStringLiteral("piece 199x"));
    }
}
BENCHMARK(search_keystroke)->Unit(benchmark::kMillisecond);

void type_filter(benchmark::State& state)
{
    const auto window = open_archive();
    QComboBox* types = window->file_type_combo();
    const int pdf = types->findData(QStringLiteral(".pdf"));
    const int mp3 = types->findData(QStringLiteral(".mp3"));
    bool use_pdf = false;
    for (auto _ : state) {
        use_pdf = !use_pdf;
        types->setCurrentIndex(use_pdf ? pdf : mp3);
    }
}
BENCHMARK(type_filter)->Unit(benchmark::kMillisecond);

void tag_toggle(benchmark::State& state)
{
    const auto window = open_archive();
    QAction* song = nullptr;
    for (QAction* action : window->tag_filter()->menu()->actions()) {
        if (action->isCheckable() && action->text().endsWith(QStringLiteral("Song")))
            song = action;
    }
    for (auto _ : state)
        song->trigger();
}
BENCHMARK(tag_toggle)->Unit(benchmark::kMillisecond);

void open_window(benchmark::State& state)
{
    for (auto _ : state) {
        PlaylistArchiveWindow window(large_archive().store(), nullptr);
        benchmark::DoNotOptimize(window.count_label());
    }
}
BENCHMARK(open_window)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_benchmarks<QApplication>(argc, argv, [] { large_archive(); });
}
