#include "ui/models/standard_icons.h"

#include <QApplication>
#include <QStyle>

namespace korvane::standard_icons {

QIcon file()
{
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}
QIcon folder()
{
    return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
}
QIcon web_link()
{
    return QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon);
}

} // namespace korvane::standard_icons
