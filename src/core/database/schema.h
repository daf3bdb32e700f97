#pragma once

#include <array>

namespace korvane::schema {

struct Table {
    const char* name;
    const char* create_sql;
};

// Every table of the library database, parents before children. The definitions must stay
// readable by earlier versions: users export, import and restore whole database files.
extern const std::array<Table, 10> TABLES;

// Brings a playlists table from before sort_order up to date.
inline constexpr char ADD_PLAYLIST_SORT_ORDER[] =
    "ALTER TABLE playlists ADD COLUMN sort_order INTEGER";

} // namespace korvane::schema
