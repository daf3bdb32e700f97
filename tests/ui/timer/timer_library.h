#pragma once

#include "core/database/store.h"
#include "support/library_fixture.h"
#include "support/test_environment.h"
#include "ui/timer/timer_owner.h"

#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The practice session and library that a timer window stores into, for its tests.
namespace korvane::test {

// Stores into the library and records what the window reports; tests override the hooks they
// watch.
class FakeOwner : public TimerOwner {
public:
    explicit FakeOwner(Store& store)
        : store_(store)
    {
    }

    Store& store() override { return store_; }
    std::optional<qint64> current_entry_id() const override { return current; }
    void replace_current_item(const PlaylistItem& item) override { replaced.push_back(item); }
    // Stores as the session does, so that a failing library reaches the timer.
    void store_entry_minutes(qint64 entry_id, int minutes) override
    {
        store_.update_playlist_item_time(entry_id, minutes);
        minutes_stored.emplace_back(entry_id, minutes);
    }
    void refresh_playlist_items() override { ++refreshes; }
    void show_status(const QString& text, int milliseconds) override
    {
        statuses << text + u'|' + QString::number(milliseconds);
    }
    void minimize_for_timer() override {}
    void return_from_timer() override {}

    std::optional<qint64> current;
    std::vector<PlaylistItem> replaced;
    std::vector<std::pair<qint64, int>> minutes_stored;
    int refreshes = 0;
    QStringList statuses;

private:
    Store& store_;
};

// A playlist with one asset entry and one collection entry, both without minutes of their own.
struct Library {
    Library()
    {
        asset = add_file(db.store(), QStringLiteral("Scales"));
        const Collection etudes = db->create_collection(QStringLiteral("Etudes"), {asset.id});
        collection = etudes.id;
        const Playlist daily = db->create_playlist(QStringLiteral("Daily"));
        db->add_to_playlist(daily.id, {asset.id});
        db->add_to_playlist(daily.id, {collection}, QStringLiteral("collection"));
        const auto items = db->playlist_items(daily.id);
        asset_entry = items.at(0).id;
        collection_entry = items.at(1).id;
        execute_sql(db.store(), "UPDATE playlist_items SET practice_time = NULL");
    }

    std::optional<int> stored_minutes(qint64 entry)
    {
        return db->get_playlist_item_by_id(entry)->settings.practice_time;
    }

    TemporaryStore db;
    Asset asset;
    qint64 collection = 0;
    qint64 asset_entry = 0;
    qint64 collection_entry = 0;
};

// Every later write to entries, assets and collections fails as a full disk would.
inline void make_writes_fail(Store& store)
{
    for (const char* table : {"playlist_items", "assets", "collections"})
        execute_sql(store, std::string("CREATE TRIGGER fail_") + table + " BEFORE UPDATE ON " +
                               table + " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
}

} // namespace korvane::test
