#pragma once

#include <QUrl>

namespace korvane {

// Hands a web page or a local file to the desktop's handler (the default browser, the file
// type's application). The core layer reaches it through the system adapter that start-up
// builds with it.
bool open_url_on_desktop(const QUrl& url);

} // namespace korvane
