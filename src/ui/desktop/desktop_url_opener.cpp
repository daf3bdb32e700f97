#include "ui/desktop/desktop_url_opener.h"

#include <QDesktopServices>

namespace korvane {

bool open_url_on_desktop(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace korvane
