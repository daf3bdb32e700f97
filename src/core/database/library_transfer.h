#pragma once

#include <QString>

// Whole-library copies: exporting the library to a file and replacing it with an exported one.
// Every copy goes through SQLite's online backup, never through the bytes of a file that may be
// in the middle of a transaction. Refusals meant for the user are ValueError; failures of the
// file system or of SQLite on our own files are std::runtime_error (SQLite::Exception included).
namespace korvane::library_transfer {

// Writes a consistent copy of the library at `live_path` to `target`. The copy is built in a
// temporary file beside `target`, synced, and only then renamed over it, so `target` is either
// untouched or complete. Refuses the library itself and the files SQLite keeps beside it.
void export_library(const QString& live_path, const QString& target);

// Refuses (ValueError) anything that is not a sound library database: no SQLite header, a damaged
// file, another program's database, a library table lacking a column the program reads, a file
// beside an unfinished journal. Reads `source` only.
void check_importable(const QString& source);

// Replaces the library at `live_path` with the one in `source`, after check_importable and after
// keeping the current library as a timestamped copy beside it (named on the console). The
// replacement is one transaction on the live file: a crash leaves the old or the new library.
// Returns the path of the kept copy. The caller must not write to the library afterwards.
QString import_library(const QString& live_path, const QString& source);

} // namespace korvane::library_transfer
