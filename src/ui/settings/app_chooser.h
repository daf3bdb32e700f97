#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korvane {

// Asks the user for an application for an extension; no value when cancelled.
using AppChooser = std::function<std::optional<QString>(QWidget* parent, const QString& ext)>;

// The chooser of this platform: on freedesktop systems, the installed applications that declare
// the extension's file type, stored by desktop-file id.
AppChooser platform_app_chooser();

} // namespace korvane
