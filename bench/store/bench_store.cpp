// Store operations on a large library, each next to its floor: the same effect written as the
// fewest raw SQL statements in one transaction. Every benchmark reports the operation's time,
// the floor's time (floor_ms) and their ratio.

#include "core/database/store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace korvane;

namespace {

constexpr int ASSETS = 20000;
constexpr int COLLECTIONS = 500;
constexpr int COLLECTION_SIZE = 10;
constexpr int PLAYLISTS = 1000;
constexpr int PLAYLIST_SIZE = 60;
constexpr int SNAPSHOTS = 2000;
constexpr qint64 BUSY_ASSET = 1; // used in 200 playlist entries

// The generated library, built once per process with raw SQL.
struct Library {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;

    Library()
    {
        store = std::make_unique<Store>(dir.filePath(QStringLiteral("library.sqlite3")));
        Session s = store->session();
        SQLite::Statement asset = s.query(
            "INSERT INTO assets (id, name, path, kind, created_at, practice_time, default_bpm, "
            "metronome_subdivision, time_signature, timer_mode) VALUES (?, ?, ?, "
            "'application/pdf', datetime('2024-01-01', '+' || ? || ' seconds'), 10, 60, "
            "'quarter', '4/4', 'countdown')");
        for (int i = 1; i <= ASSETS; ++i) {
            const QString name = QStringLiteral("Piece %1").arg(i);
            sql::bind_all(asset, i, name, QStringLiteral("/library/%1.pdf").arg(name), i / 3);
            asset.exec();
            asset.reset();
        }
        SQLite::Statement collection = s.query(
            "INSERT INTO collections (id, name, practice_time, default_bpm) VALUES (?, ?, 10, 60)");
        SQLite::Statement member = s.query(
            "INSERT INTO collection_items (collection_id, asset_id, position) VALUES (?, ?, ?)");
        for (int c = 1; c <= COLLECTIONS; ++c) {
            sql::bind_all(collection, c, QStringLiteral("Collection %1").arg(c));
            collection.exec();
            collection.reset();
            for (int m = 0; m < COLLECTION_SIZE; ++m) {
                sql::bind_all(member, c, (c - 1) * COLLECTION_SIZE + m + 1, m);
                member.exec();
                member.reset();
            }
        }
        SQLite::Statement playlist =
            s.query("INSERT INTO playlists (id, name, archived) VALUES (?, ?, 0)");
        SQLite::Statement entry =
            s.query("INSERT INTO playlist_items (playlist_id, item_type, item_id, position, "
                    "practice_time, bpm, metronome_subdivision) VALUES (?, ?, ?, ?, 10, 60, "
                    "'quarter')");
        for (int p = 1; p <= PLAYLISTS; ++p) {
            sql::bind_all(playlist, p, QStringLiteral("Playlist %1").arg(p));
            playlist.exec();
            playlist.reset();
            for (int e = 0; e < PLAYLIST_SIZE; ++e) {
                const bool busy = p <= 200 && e == 0;
                const bool is_collection = e % 6 == 5;
                const int item = busy            ? BUSY_ASSET
                                 : is_collection ? (p * 7 + e) % COLLECTIONS + 1
                                                 : (p * 61 + e * 13) % (ASSETS - 1) + 2;
                sql::bind_all(entry, p, is_collection ? "collection" : "asset", item, e);
                entry.exec();
                entry.reset();
            }
        }
        SQLite::Statement snapshot =
            s.query("INSERT INTO window_snapshots (ref_type, ref_id, snapshot_name, "
                    "snapshot_data) VALUES (?, ?, 'default', ?)");
        const QString layout = QStringLiteral(
            R"([{"app": "Preview", "title": "Score", "x": 10, "y": 20, "width": 800, "height": 600, "index": 1, "app_display": "Preview", "app_id": "name:preview"}, {"app": "Music", "title": "", "x": 0, "y": 0, "width": 400, "height": 300, "index": 1}])");
        for (int i = 1; i <= SNAPSHOTS; ++i) {
            const bool on_collection = i % 4 == 0;
            sql::bind_all(snapshot, on_collection ? "collection" : "asset",
                          on_collection ? i % COLLECTIONS + 1 : i * 7 % ASSETS + 1, layout);
            snapshot.exec();
            snapshot.reset();
        }
        s.commit();
    }
};

Library& library()
{
    static Library instance;
    return instance;
}

double seconds_of(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the operation and its floor once per iteration; the operation's time is the reported one.
void measure(benchmark::State& state, const std::function<void()>& operation,
             const std::function<void()>& floor, const std::function<void()>& restore = {})
{
    double op_total = 0;
    double floor_total = 0;
    for (auto _ : state) {
        const double raw = seconds_of(floor);
        if (restore)
            restore();
        const double op = seconds_of(operation);
        if (restore)
            restore();
        state.SetIterationTime(op);
        op_total += op;
        floor_total += raw;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["op_ms"] = op_total / n * 1e3;
    state.counters["floor_ms"] = floor_total / n * 1e3;
    state.counters["ratio"] = op_total / floor_total;
}

void drain(SQLite::Statement& stmt)
{
    std::size_t bytes = 0;
    while (stmt.executeStep()) {
        for (int c = 0; c < stmt.getColumnCount(); ++c)
            bytes += stmt.getColumn(c).getBytes();
    }
    benchmark::DoNotOptimize(bytes);
}

void BM_add_assets(benchmark::State& state)
{
    Store& store = *library().store;
    int round = 0;
    QStringList paths;
    const auto next_paths = [&] {
        paths.clear();
        ++round;
        for (int i = 0; i < 5000; ++i)
            paths.append(QStringLiteral("/new/%1/Etude %2.pdf").arg(round).arg(i));
    };
    const auto remove_new = [&] {
        Session s = store.session();
        s.exec("DELETE FROM assets WHERE path LIKE '/new/%'");
        s.commit();
    };
    measure(
        state,
        [&] {
            next_paths();
            benchmark::DoNotOptimize(store.add_assets(paths));
        },
        [&] {
            next_paths();
            Session s = store.session();
            SQLite::Statement insert =
                s.query("INSERT OR IGNORE INTO assets (name, path, kind, practice_time, "
                        "default_bpm, metronome_subdivision, time_signature, timer_mode) VALUES "
                        "('Etude', ?, 'application/pdf', 10, 60, 'quarter', '4/4', 'countdown')");
            for (const QString& path : paths) {
                sql::bind(insert, 1, path);
                insert.exec();
                insert.reset();
            }
            s.commit();
        },
        remove_new);
}

void BM_list_assets(benchmark::State& state)
{
    Store& store = *library().store;
    measure(
        state, [&] { benchmark::DoNotOptimize(store.list_assets()); },
        [&] {
            Session s = store.session();
            SQLite::Statement read = s.query("SELECT * FROM assets ORDER BY created_at DESC");
            drain(read);
        });
}

void BM_playlist_items(benchmark::State& state)
{
    Store& store = *library().store;
    measure(
        state, [&] { benchmark::DoNotOptimize(store.playlist_items(PLAYLISTS / 2)); },
        [&] {
            Session s = store.session();
            SQLite::Statement read = s.query(
                "SELECT * FROM playlist_items LEFT JOIN assets ON playlist_items.item_type = "
                "'asset' AND assets.id = playlist_items.item_id LEFT JOIN collections ON "
                "playlist_items.item_type = 'collection' AND collections.id = "
                "playlist_items.item_id WHERE playlist_id = ? ORDER BY position",
                PLAYLISTS / 2);
            drain(read);
        });
}

void BM_get_asset_usage(benchmark::State& state)
{
    Store& store = *library().store;
    measure(
        state, [&] { benchmark::DoNotOptimize(store.get_asset_usage(BUSY_ASSET)); },
        [&] {
            Session s = store.session();
            SQLite::Statement collections =
                s.query("SELECT DISTINCT c.name FROM collections c JOIN collection_items i ON "
                        "i.collection_id = c.id WHERE i.asset_id = ? ORDER BY lower(c.name)",
                        BUSY_ASSET);
            drain(collections);
            SQLite::Statement playlists =
                s.query("SELECT DISTINCT p.name FROM playlists p JOIN playlist_items i ON "
                        "i.playlist_id = p.id WHERE i.item_type = 'asset' AND i.item_id = ? AND "
                        "p.archived = 0 ORDER BY lower(p.name)",
                        BUSY_ASSET);
            drain(playlists);
        });
}

void BM_delete_playlist_items(benchmark::State& state)
{
    Store& store = *library().store;
    // The middle entry of one playlist goes; putting it back shifts the tail down again.
    const qint64 playlist = PLAYLISTS / 3;
    qint64 entry_id = 0;
    const auto find_entry = [&] {
        Session s = store.session();
        SQLite::Statement find = s.query(
            "SELECT id FROM playlist_items WHERE playlist_id = ? AND position = 30", playlist);
        find.executeStep();
        entry_id = find.getColumn(0).getInt64();
    };
    const auto restore = [&] {
        Session s = store.session();
        s.exec("UPDATE playlist_items SET position = position + 1 WHERE playlist_id = ? AND "
               "position >= 30",
               playlist);
        s.exec("INSERT INTO playlist_items (playlist_id, item_type, item_id, position) VALUES "
               "(?, 'asset', 5, 30)",
               playlist);
        s.commit();
        find_entry();
    };
    find_entry();
    measure(
        state, [&] { store.delete_playlist_items({entry_id}); },
        [&] {
            Session s = store.session();
            s.exec("DELETE FROM playlist_items WHERE id = ?", entry_id);
            s.exec("UPDATE playlist_items SET position = n.p FROM (SELECT id, ROW_NUMBER() OVER "
                   "(PARTITION BY playlist_id ORDER BY position, id) - 1 AS p FROM "
                   "playlist_items) AS n WHERE playlist_items.id = n.id AND position <> n.p");
            s.commit();
        },
        restore);
}

void BM_update_metronome_everywhere(benchmark::State& state)
{
    Store& store = *library().store;
    int bpm = 60;
    measure(
        state,
        [&] { store.update_metronome_everywhere(BUSY_ASSET, ++bpm, QStringLiteral("eighth")); },
        [&] {
            Session s = store.session();
            s.exec("UPDATE assets SET default_bpm = ?, metronome_subdivision = 'eighth' WHERE "
                   "id = ?",
                   ++bpm, BUSY_ASSET);
            s.exec("UPDATE playlist_items SET bpm = ?, metronome_subdivision = 'eighth' WHERE "
                   "item_type = 'asset' AND item_id = ?",
                   bpm, BUSY_ASSET);
            s.commit();
        });
}

void BM_rename_app_in_snapshots(benchmark::State& state)
{
    Store& store = *library().store;
    bool forward = true;
    const auto names = [&] {
        const QString a = QStringLiteral("Preview");
        const QString b = QStringLiteral("Google Chrome");
        return forward ? std::pair(a, b) : std::pair(b, a);
    };
    measure(
        state,
        [&] {
            const auto [from, to] = names();
            benchmark::DoNotOptimize(store.rename_app_in_snapshots(from, to, ".PDF"));
            forward = !forward;
        },
        [&] {
            const auto [from, to] = names();
            Session s = store.session();
            s.exec("UPDATE window_snapshots SET snapshot_data = replace(snapshot_data, "
                   "'\"app\": \"' || ? || '\"', '\"app\": \"' || ? || '\"'), updated_at = "
                   "CURRENT_TIMESTAMP WHERE (ref_type = 'asset' AND ref_id IN (SELECT id FROM "
                   "assets WHERE path LIKE '%.pdf')) OR (ref_type = 'collection' AND ref_id IN "
                   "(SELECT collection_id FROM collection_items JOIN assets ON assets.id = "
                   "asset_id WHERE path LIKE '%.pdf'))",
                   from, to);
            s.commit();
            forward = !forward;
        });
}

} // namespace

BENCHMARK(BM_add_assets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_list_assets)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_playlist_items)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_asset_usage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_delete_playlist_items)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_update_metronome_everywhere)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rename_app_in_snapshots)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    library();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
