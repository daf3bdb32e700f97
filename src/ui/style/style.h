#pragma once

#include <QString>

class QApplication;
class QLayout;
class QToolBar;
class QWidget;

// The program's one light theme and the small helpers that build its common pieces.
class QBoxLayout;
class QDialog;

namespace korvane {

// Puts the application on the Fusion style with the light theme's style sheet.
void apply_app_style(QApplication& app);

// The light theme: every rule the program's widgets rely on, addressed by widget type, object
// name (style hook) and dynamic property.
QString app_style_sheet();

// Sets a dynamic property that the style sheet keys on ("state", "hasSnapshot", "playing",
// "dirty") and has the style look at the widget again, which a plain setProperty() does not.
void set_style_property(QWidget* widget, const char* name, const QString& value);

void apply_standard_margins(QLayout* layout, int margin = 12, int spacing = 8);

// A title ("HeaderTitle") and, when subtitle is not empty, a word-wrapping subtitle
// ("HeaderSubtitle") in a widget of their own.
QWidget* build_dialog_header(const QString& title, const QString& subtitle = {},
                             QWidget* parent = nullptr);

// Appends the dialog's button row to its layout: `accept_text` (object name "DialogSaveButton",
// the default button) accepting the dialog and "Cancel" ("DialogCancelButton") rejecting it. Last
// in the layout, so last in the focus chain; the default is set once the button is in the
// dialog, as only then does Return press it.
void add_dialog_buttons(QDialog* dialog, QBoxLayout* layout, const QString& accept_text);

// An expanding empty widget appended to the tool bar: whatever is added after it sits at the
// tool bar's far end.
QWidget* add_toolbar_spacer(QToolBar* toolbar);

} // namespace korvane
