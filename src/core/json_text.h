#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

// The text form in which the library stores JSON (window layouts, learned application
// identities): members in their order, ", " and ": " between items, every character outside
// printable ASCII written as a \u escape (surrogate pairs beyond the basic plane), floats in
// their shortest round-trip form with a ".0" on whole numbers. Other programs that read and
// write the same database produce exactly this form, so rewrites keep rows byte-identical
// where nothing changed.
namespace korvane {

// Stored JSON nests no deeper than this. Anything deeper comes from a crafted or damaged
// library, and reading or writing it recursively would exhaust the stack.
inline constexpr int STORED_JSON_MAX_DEPTH = 512;

// Throws ValueError when the value nests deeper than STORED_JSON_MAX_DEPTH.
QString to_stored_json(const nlohmann::ordered_json& value);

// Parses stored JSON keeping the members' order. Throws nlohmann::json::parse_error on text that
// is not JSON, nests deeper than STORED_JSON_MAX_DEPTH or holds a number beyond the range of a
// double. A \u escape of a lone surrogate, which other programs write but UTF-8 cannot hold,
// reads as U+FFFD.
nlohmann::ordered_json parse_stored_json(std::string utf8);
nlohmann::ordered_json parse_stored_json(const QString& text);

// Converts between the program's texts and the UTF-8 of JSON strings keeping every character,
// a leading U+FEFF included. A lone surrogate becomes U+FFFD, as it does when read.
std::string to_json_string(const QString& text);
QString from_json_string(const std::string& utf8);

} // namespace korvane
