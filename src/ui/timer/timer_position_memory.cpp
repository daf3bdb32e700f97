#include "ui/timer/timer_position_memory.h"

#include "core/database/store.h"
#include "core/json_text.h"
#include "core/preferences.h"

#include <algorithm>

namespace korvane {

namespace {

const QString DEFAULT_LAYOUT = QStringLiteral("default");
const QString TIMER_RECORD = QStringLiteral("compact_timer");

const prefs::RawKey& x_key(TimerForm form)
{
    return form == TimerForm::Compact ? prefs::TIMER_COMPACT_X : prefs::TIMER_EXPANDED_X;
}

const prefs::RawKey& y_key(TimerForm form)
{
    return form == TimerForm::Compact ? prefs::TIMER_COMPACT_Y : prefs::TIMER_EXPANDED_Y;
}

std::optional<QPoint> preference_position(TimerForm form)
{
    const auto settings = prefs::open_scope(prefs::scope::TIMER_POSITION);
    const QVariant x = prefs::read(*settings, x_key(form));
    const QVariant y = prefs::read(*settings, y_key(form));
    bool x_ok = false;
    bool y_ok = false;
    const int x_value = x.toInt(&x_ok);
    const int y_value = y.toInt(&y_ok);
    if (!x.isValid() || !y.isValid() || !x_ok || !y_ok)
        return std::nullopt;
    return QPoint(x_value, y_value);
}

} // namespace

std::optional<ItemReference> item_reference(Store& store, qint64 entry_id)
{
    const std::optional<PlaylistItem> entry = store.get_playlist_item_by_id(entry_id);
    if (!entry)
        return std::nullopt;
    if (entry->item_type == u"collection")
        return ItemReference{QStringLiteral("collection"), entry->item_id};
    return ItemReference{QStringLiteral("asset"), entry->item_id};
}

TimerPositionMemory::TimerPositionMemory(Store* store, std::optional<qint64> entry_id)
    : store_(store)
    , entry_id_(entry_id)
{
}

void TimerPositionMemory::save(TimerForm form, const QPoint& position)
{
    if (!store_ || !entry_id_) {
        const auto settings = prefs::open_scope(prefs::scope::TIMER_POSITION);
        prefs::write(*settings, x_key(form), position.x());
        prefs::write(*settings, y_key(form), position.y());
        settings->sync();
        return;
    }
    const std::optional<ItemReference> item = item_reference(*store_, *entry_id_);
    if (!item)
        return;
    CompactTimerPositions positions;
    if (const auto stored = store_->get_window_snapshot(item->type, item->id, TIMER_RECORD))
        positions = CompactTimerPositions::from_json(parse_stored_json(stored->snapshot_data));
    positions.set_position(form, position);
    store_->save_window_snapshot(item->type, item->id, to_stored_json(positions.to_json()),
                                 TIMER_RECORD);
}

std::optional<QPoint> TimerPositionMemory::saved_position(TimerForm form)
{
    if (store_ && entry_id_) {
        if (const std::optional<ItemReference> item = item_reference(*store_, *entry_id_)) {
            if (auto position = _layout_entry_position(*item))
                return position;
            if (auto position = _record_position(*item, form))
                return position;
        }
    }
    return preference_position(form);
}

// Only the timer's own entry is read, so a layout entry of another application that this
// program cannot read does not take the timer's place with it.
std::optional<QPoint> TimerPositionMemory::_layout_entry_position(const ItemReference& item)
{
    const auto layout = store_->get_window_snapshot(item.type, item.id, DEFAULT_LAYOUT);
    if (!layout)
        return std::nullopt;
    const nlohmann::ordered_json windows = parse_stored_json(layout->snapshot_data);
    if (!windows.is_array())
        return std::nullopt;
    for (const auto& window : windows) {
        const auto app = window.is_object() ? window.find("app") : window.end();
        if (app == window.end() || !app->is_string() ||
            app->get<std::string>() != COMPACT_TIMER_APP)
            continue;
        const WindowRecord record = WindowRecord::from_json(window);
        return QPoint(record.x, record.y);
    }
    return std::nullopt;
}

std::optional<QPoint> TimerPositionMemory::_record_position(const ItemReference& item,
                                                            TimerForm form)
{
    const auto stored = store_->get_window_snapshot(item.type, item.id, TIMER_RECORD);
    if (!stored)
        return std::nullopt;
    return CompactTimerPositions::from_json(parse_stored_json(stored->snapshot_data))
        .position(form);
}

bool meets_available_area(const QRect& window, const QList<QRect>& available_areas)
{
    return std::any_of(available_areas.begin(), available_areas.end(),
                       [&](const QRect& area) { return area.intersects(window); });
}

} // namespace korvane
