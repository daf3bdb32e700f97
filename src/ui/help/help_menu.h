#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QMainWindow;
class QMenu;
class QWidget;

// The Help menu that both main windows carry, and the About box. Its pages open in the default
// browser through the system adapter.
namespace korvane {

// Appends "Help" to the window's menu bar. An entry whose handler is missing is shown disabled.
QMenu* build_help_menu(QMainWindow* window, std::function<void()> on_quick_start = {},
                       std::function<void()> on_check_updates = {});

QUrl website_url();
// "manual" directly under the web site's root.
QUrl manual_url();

// The About box's rich text: program name, version, blurb and a link to the web site.
QString about_text();
void show_about_box(QWidget* parent);

} // namespace korvane
