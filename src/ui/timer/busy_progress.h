#pragma once

#include <QProgressDialog>
#include <QString>

#include <memory>

namespace korvane {

// A modal box with a busy bar and no cancel button that stays over the timer and the
// applications it opens; shown at once, with the pending events run so that it paints.
std::unique_ptr<QProgressDialog> show_busy_progress(QWidget* parent, const QString& title,
                                                    const QString& text);

} // namespace korvane
