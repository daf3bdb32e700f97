#pragma once

#include "core/database/records.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace korvane {

class Store;

// Asks for a new address of a web-link asset.
class UrlUpdateDialog : public QDialog {
    Q_OBJECT

public:
    UrlUpdateDialog(const Asset& asset, QWidget* parent = nullptr);

    QString new_url() const;
    QLineEdit* new_url_edit() const { return new_url_; }

private:
    QLineEdit* new_url_ = nullptr;
};

enum class UrlUpdateResult {
    Unchanged, // nothing typed, the same address, or the user declined
    Refused,   // the user was told why
    Updated,   // the asset has the new address
    Switched,  // the entry now refers to the asset that already had the address
};

// Gives the asset the typed address and tells the user the outcome. When another asset already
// has it, offers to point the playlist entry (if any) at that asset instead.
UrlUpdateResult apply_url_update(QWidget* parent, Store& store, const Asset& asset,
                                 const QString& typed, std::optional<qint64> entry_id);

} // namespace korvane
