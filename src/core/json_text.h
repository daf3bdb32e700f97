#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The text form in which the library stores JSON (window layouts, learned application
// identities): members in their order, ", " and ": " between items, every character outside
// printable ASCII written as a \u escape (surrogate pairs beyond the basic plane), floats in
// their shortest round-trip form with a ".0" on whole numbers. Other programs that read and
// write the same database produce exactly this form, so rewrites keep rows byte-identical
// where nothing changed.
namespace korvane {

QString to_stored_json(const nlohmann::ordered_json& value);

// Parses stored JSON keeping the members' order; throws nlohmann::json::parse_error on text that
// is not JSON.
nlohmann::ordered_json parse_stored_json(const QString& text);

} // namespace korvane
