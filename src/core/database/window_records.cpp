/*
 * Converts window layouts, timer positions and learned application identities between JSON and
 * typed records. Reading picks the known members, checks their types and keeps the unknown ones in
 * `extras`; writing puts the known members first and then the extras, so data this code does not
 * understand survives a round trip. Unsuitable types and numbers out of range raise ValueError
 * instead of being replaced by defaults. Renaming an application works on the JSON directly,
 * without building records.
 */
#include "core/database/window_records.h"

#include "core/errors.h"
#include "core/json_text.h"
#include "core/utils/app_names.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <tuple>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// A missing member and a null one both give nullptr, so the readers treat them alike. The pointer
// leads into `object` and is valid only as long as that value lives unchanged.
const Json* member(const Json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// Being marked as not returning lets to_int end with a call to this instead of a return value.
[[noreturn]] void wrong_type(const char* name, const char* expected)
{
    throw ValueError(QStringLiteral("The member \"%1\" is not %2")
                         .arg(QLatin1String(name), QLatin1String(expected)));
}

void require_object(const Json& value, const char* what)
{
    if (!value.is_object())
        throw ValueError(QStringLiteral("A %1 is not a JSON object").arg(QLatin1String(what)));
}

// A number that does not fit a screen coordinate is as unusable as a text in its place: casting
// it would wrap or be undefined.
int to_int(const Json& value, const char* name)
{
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();
    // The unsigned test has to come first: the library stores parsed non-negative integers as
    // unsigned, and is_number_integer is true for those as well. Read as signed, a value above the
    // 64-bit signed range would wrap before the range check.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(highest))
            return static_cast<int>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= lowest && number <= highest)
            return static_cast<int>(number);
    } else if (value.is_number_float()) {
        // Fractions are cut towards zero, so 12.7 becomes 12 and -3.9 becomes -3. The range is
        // checked on the double, before the cast, because casting a value that does not fit is
        // undefined.
        const double number = std::trunc(value.get<double>());
        if (std::isfinite(number) && number >= lowest && number <= highest)
            return static_cast<int>(number);
    } else {
        wrong_type(name, "a number");
    }
    // Reached by numbers that do not fit, such as 3000000000, which is above the largest 32-bit
    // int, 2147483647.
    wrong_type(name, "a number in the range of screen coordinates");
}

// Only an absent or null member gives no value; a member of the wrong type throws, so damaged data
// is not mistaken for missing data.
std::optional<int> read_int(const Json& object, const char* name)
{
    const Json* value = member(object, name);
    return value ? std::optional<int>(to_int(*value, name)) : std::nullopt;
}

std::optional<QString> read_string(const Json& object, const char* name)
{
    const Json* value = member(object, name);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrong_type(name, "a text");
    return from_json_string(value->get_ref<const std::string&>());
}

std::optional<EdgeRect> read_rect(const Json& object, const char* name)
{
    const Json* value = member(object, name);
    if (!value)
        return std::nullopt;
    // The size is checked before the loop, which reads the elements by index. A null inside the
    // list is not skipped as a null member would be: to_int rejects it.
    if (!value->is_array() || value->size() != 4)
        wrong_type(name, "a list of four numbers");
    EdgeRect rect;
    for (std::size_t i = 0; i < rect.size(); ++i)
        rect[i] = to_int((*value)[i], name);
    return rect;
}

// The members the reader did not take, in their stored order.
Json extras_of(const Json& object, std::initializer_list<const char*> known)
{
    // `known` has to name every member the reader takes. One left out would also land in the
    // extras, and put_extras would later write the old value over the current one. A known member
    // that is null is not kept here, so it counts as absent from then on.
    Json extras = Json::object();
    for (const auto& [name, value] : object.items()) {
        if (std::find_if(known.begin(), known.end(),
                         [&name](const char* k) { return name == k; }) == known.end())
            extras[name] = value;
    }
    return extras;
}

// An extra with the name of a member already written replaces its value, so the known members must
// be kept out of the extras.
void put_extras(Json& object, const Json& extras)
{
    for (const auto& [name, value] : extras.items())
        object[name] = value;
}

// An empty optional leaves the member out altogether, unlike int_or_null, which writes null.
void put(Json& object, const char* name, const std::optional<QString>& value)
{
    if (value)
        object[name] = to_json_string(*value);
}

void put(Json& object, const char* name, const std::optional<int>& value)
{
    if (value)
        object[name] = *value;
}

void put(Json& object, const char* name, const std::optional<EdgeRect>& value)
{
    if (value)
        object[name] = *value;
}

// For members that have to be present in the output even when they have no value.
Json int_or_null(const std::optional<int>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

MonitorInfo monitor_from_json(const Json& value)
{
    if (!value.is_object())
        wrong_type("monitor", "an object");
    MonitorInfo monitor;
    monitor.device_name = read_string(value, "device_name");
    monitor.monitor_rect = read_rect(value, "monitor_rect");
    monitor.work_rect = read_rect(value, "work_rect");
    // A monitor keeps its own extras, apart from those of the window record around it.
    monitor.extras = extras_of(value, {"device_name", "monitor_rect", "work_rect"});
    return monitor;
}

Json monitor_to_json(const MonitorInfo& monitor)
{
    Json object = Json::object();
    put(object, "device_name", monitor.device_name);
    put(object, "monitor_rect", monitor.monitor_rect);
    put(object, "work_rect", monitor.work_rect);
    put_extras(object, monitor.extras);
    return object;
}

Json parse_text(const QString& text)
{
    // Parse errors are turned into ValueError, so callers meet one kind of exception for broken
    // text and for well-formed JSON of the wrong shape.
    try {
        return parse_stored_json(text);
    } catch (const Json::parse_error& e) {
        throw ValueError(QStringLiteral("Not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace

WindowRecord WindowRecord::from_json(const Json& value)
{
    require_object(value, "window record");
    WindowRecord record;
    // The application, title and geometry have plain defaults, an empty text or 0, while the
    // members below stay without a value so that writing can leave them out again.
    record.app = read_string(value, "app").value_or(QString());
    record.title = read_string(value, "title").value_or(QString());
    record.x = read_int(value, "x").value_or(0);
    record.y = read_int(value, "y").value_or(0);
    record.width = read_int(value, "width").value_or(0);
    record.height = read_int(value, "height").value_or(0);
    record.index = read_int(value, "index");
    record.app_display = read_string(value, "app_display");
    record.app_id = read_string(value, "app_id");
    record.process_name = read_string(value, "process_name");
    record.process_path = read_string(value, "process_path");
    record.class_name = read_string(value, "class_name");
    record.show_cmd = read_string(value, "show_cmd");
    record.normal_rect = read_rect(value, "normal_rect");
    record.current_rect = read_rect(value, "current_rect");
    // Without this member the record has no monitor at all, which differs from a monitor with no
    // known members: that one is written back as an object.
    if (const Json* monitor = member(value, "monitor"))
        record.monitor = monitor_from_json(*monitor);
    record.dpi = read_int(value, "dpi");
    // A new member has to be added in three places: the reads above, this list and to_json. If it
    // is missing here, its old value overwrites the new one on writing.
    record.extras =
        extras_of(value, {"app", "title", "x", "y", "width", "height", "index", "app_display",
                          "app_id", "process_name", "process_path", "class_name", "show_cmd",
                          "normal_rect", "current_rect", "monitor", "dpi"});
    return record;
}

Json WindowRecord::to_json() const
{
    // The order in which the captures write their records: the macOS members follow "app", the
    // Windows members frame the common ones.
    Json object = Json::object();
    // The application, title and geometry are written unconditionally, so a record read from an
    // empty object comes back with two empty texts and four zeros.
    object["app"] = to_json_string(app);
    put(object, "app_display", app_display);
    put(object, "app_id", app_id);
    put(object, "process_name", process_name);
    put(object, "process_path", process_path);
    object["title"] = to_json_string(title);
    object["x"] = x;
    object["y"] = y;
    object["width"] = width;
    object["height"] = height;
    put(object, "index", index);
    put(object, "class_name", class_name);
    put(object, "show_cmd", show_cmd);
    put(object, "normal_rect", normal_rect);
    put(object, "current_rect", current_rect);
    if (monitor)
        object["monitor"] = monitor_to_json(*monitor);
    put(object, "dpi", dpi);
    // Unknown members go last, so they may stand in a different place than in the source, though
    // in the same order among themselves.
    put_extras(object, extras);
    return object;
}

std::vector<WindowRecord> parse_window_records(const Json& value)
{
    if (!value.is_array())
        throw ValueError(QStringLiteral("A window layout is not a JSON array"));
    std::vector<WindowRecord> records;
    records.reserve(value.size());
    // One unusable record makes the whole call throw; no partial layout is returned.
    for (const Json& item : value)
        records.push_back(WindowRecord::from_json(item));
    return records;
}

std::vector<WindowRecord> parse_window_records(const QString& text)
{
    return parse_window_records(parse_text(text));
}

Json window_records_to_json(const std::vector<WindowRecord>& records)
{
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json array = Json::array();
    for (const WindowRecord& record : records)
        array.push_back(record.to_json());
    return array;
}

// Only the names, title and geometry are filled in; the remaining optional members stay empty and
// are therefore left out when the record is written.
WindowRecord make_compact_timer_record(const QRect& geometry)
{
    const QString name = QString::fromLatin1(COMPACT_TIMER_APP);
    WindowRecord record;
    record.app = name;
    record.app_display = name;
    record.app_id = canonical_app_id(name);
    record.title = QStringLiteral("Practice Timer");
    record.x = geometry.x();
    record.y = geometry.y();
    record.width = geometry.width();
    record.height = geometry.height();
    return record;
}

bool is_compact_timer_record(const WindowRecord& record)
{
    // Only `app` decides, compared exactly and with case; the display name and id that
    // make_compact_timer_record also sets play no part.
    return record.app == QLatin1String(COMPACT_TIMER_APP);
}

std::optional<QPoint> CompactTimerPositions::position(TimerForm form) const
{
    // std::tie yields references, so x and y are the members themselves and nothing is copied. The
    // tests below ask whether a coordinate is present, not whether it is zero: (0, 0) is a valid
    // position, while one coordinate alone counts as none.
    const auto& [x, y] = form == TimerForm::Compact ? std::tie(compact_x, compact_y)
                                                    : std::tie(expanded_x, expanded_y);
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

void CompactTimerPositions::set_position(TimerForm form, const QPoint& position)
{
    // Only the coordinates of the given form change; those of the other form stay as they were.
    if (form == TimerForm::Compact) {
        compact_x = position.x();
        compact_y = position.y();
    } else {
        expanded_x = position.x();
        expanded_y = position.y();
    }
}

CompactTimerPositions CompactTimerPositions::from_json(const Json& value)
{
    require_object(value, "timer position");
    CompactTimerPositions positions;
    // The four coordinates are read independently, so half a pair is accepted here and only
    // position() treats it as no position.
    positions.compact_x = read_int(value, "compact_x");
    positions.compact_y = read_int(value, "compact_y");
    positions.expanded_x = read_int(value, "expanded_x");
    positions.expanded_y = read_int(value, "expanded_y");
    positions.extras = extras_of(value, {"compact_x", "compact_y", "expanded_x", "expanded_y"});
    return positions;
}

Json CompactTimerPositions::to_json() const
{
    Json object = Json::object();
    // All four members are written, with null for an unset one; read_int takes that null as no
    // value again, so the state survives a round trip.
    object["compact_x"] = int_or_null(compact_x);
    object["compact_y"] = int_or_null(compact_y);
    object["expanded_x"] = int_or_null(expanded_x);
    object["expanded_y"] = int_or_null(expanded_y);
    put_extras(object, extras);
    return object;
}

AppIdentity AppIdentity::from_json(const Json& value)
{
    require_object(value, "learned application identity");
    AppIdentity identity;
    // A missing process name reads as an empty text and is written back as one, while a missing
    // source stays missing.
    identity.process_name = read_string(value, "process_name").value_or(QString());
    identity.source = read_string(value, "source");
    identity.extras = extras_of(value, {"process_name", "source"});
    return identity;
}

Json AppIdentity::to_json() const
{
    Json object = Json::object();
    object["process_name"] = to_json_string(process_name);
    put(object, "source", source);
    put_extras(object, extras);
    return object;
}

bool rename_app_in_layout(nlohmann::ordered_json& layout, const QString& old_app,
                          const QString& new_app)
{
    // Stored data of another shape is passed over here, not refused as in parse_window_records:
    // anything but an array counts as unchanged, and entries that are not objects are skipped.
    if (!layout.is_array())
        return false;
    // The old name is converted once, so each comparison below is between plain UTF-8 strings,
    // exact and with case.
    const std::string old_name = to_json_string(old_app);
    bool changed = false;
    for (auto& record : layout) {
        if (!record.is_object())
            continue;
        // The value is replaced in place, so the record keeps its other members and their order;
        // "app_display" and "app_id" are not touched. A matching record counts as changed even if
        // both names are equal.
        const auto app = record.find("app");
        if (app != record.end() && app->is_string() &&
            app->get_ref<const std::string&>() == old_name) {
            *app = to_json_string(new_app);
            changed = true;
        }
    }
    return changed;
}

} // namespace korvane
