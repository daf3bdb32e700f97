#pragma once

#include <QIcon>

// The style's icons for library items, so every list shows the same ones.
namespace korvane::standard_icons {

QIcon file();
QIcon folder();
QIcon web_link();

} // namespace korvane::standard_icons
