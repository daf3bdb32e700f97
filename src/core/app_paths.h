#pragma once

#include <QString>

namespace korvane {

// The per-user data directory ("Korvane" under the platform's usual place), created with its
// parents on every call. Throws std::runtime_error when it cannot be created.
QString app_data_dir();

// "library.sqlite3" inside app_data_dir().
QString default_database_path();

} // namespace korvane
