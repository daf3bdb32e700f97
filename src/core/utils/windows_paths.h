#pragma once

#include <QString>

// Readings of Windows paths that hold on every build, since the Windows logic is also exercised
// against a simulated system elsewhere. Either separator is accepted.
namespace korvane {

// "C:\..." or a network path ("\\server\share\...").
bool is_absolute_windows_path(const QString& path);

// The last component.
QString windows_file_name(const QString& path);

// The directory and a name joined with a backslash.
QString windows_join(const QString& directory, const QString& name);

} // namespace korvane
