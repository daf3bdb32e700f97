#pragma once

#include <QString>

class QWidget;

// The program's message boxes, so that every window words them alike.
namespace korvane {

// A user command failed: the title names the action ("Error Saving Notes"), the text is a short
// sentence ending in ":" with the error on the next line. The window stays usable.
void show_error_box(QWidget* parent, const QString& title, const QString& sentence,
                    const QString& error);

// A Yes/No question; No is the default answer unless `yes_by_default`. True when the user chose
// Yes.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& question,
                bool yes_by_default = false);

} // namespace korvane
