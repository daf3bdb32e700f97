#pragma once

#include <QString>

#include <optional>

// Names of other applications as the program compares them. The window-management package
// offers these same helpers (window_management/window_helpers.h).
namespace korvane {

// The letters-only key of a name: lower-cased, every character outside a to z dropped
// ("Guitar Pro 8" and "GuitarPro" both give "guitarpro").
QString normalize_app_name_key(const QString& name);

// macOS: the bundle identifier that the named application reports; no value elsewhere, for an
// empty name, or when the application reports none.
std::optional<QString> get_app_bundle_id(const QString& app_name);

// "bundle:" and the lower-cased bundle identifier when the platform reports one for the name,
// otherwise "name:" and the letters-only key.
QString canonical_app_id(const QString& name);

// Whether the name (lower-cased, a trailing ".exe" removed) is exactly one of the web browsers
// the program knows; a name with a vendor word in front is not.
bool is_browser_app(const QString& name);

} // namespace korvane
