#include "ui/timer/url_update_dialog.h"

#include "core/database/store.h"
#include "core/errors.h"
#include "ui/dialogs/message_boxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace korvane {

UrlUpdateDialog::UrlUpdateDialog(const Asset& asset, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Update URL - ") + asset.name);
    setMinimumWidth(500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* current = new QLineEdit(asset.path, this);
    current->setReadOnly(true);
    current->setStyleSheet(QStringLiteral("background: #f3f4f6;"));
    current->setAccessibleName(QStringLiteral("Current URL"));
    auto* current_label = new QLabel(QStringLiteral("Current URL:"), this);
    current_label->setBuddy(current);
    layout->addWidget(current_label);
    layout->addWidget(current);

    new_url_ = new QLineEdit(this);
    new_url_->setPlaceholderText(QStringLiteral("Paste new URL here..."));
    new_url_->setAccessibleName(QStringLiteral("New URL"));
    auto* new_label = new QLabel(QStringLiteral("New URL:"), this);
    new_label->setBuddy(new_url_);
    layout->addWidget(new_label);
    layout->addWidget(new_url_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* update = new QPushButton(QStringLiteral("Update URL"), this);
    update->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(update, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(update);
    layout->addLayout(buttons);
}

QString UrlUpdateDialog::new_url() const
{
    return new_url_->text();
}

namespace {

// The address is taken by `existing`: offers to point the entry at it instead.
UrlUpdateResult offer_switch(QWidget* parent, Store& store, const Asset& existing, qint64 entry_id)
{
    const auto answer = QMessageBox::question(
        parent, QStringLiteral("URL Already Exists"),
        QStringLiteral("This URL already exists in the library as '%1'.\n\nDo you want to switch "
                       "this playlist item to that existing URL asset?")
            .arg(existing.name),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return UrlUpdateResult::Unchanged;
    if (!store.reassign_playlist_item_asset(entry_id, existing.id)) {
        QMessageBox::warning(parent, QStringLiteral("Switch Failed"),
                             QStringLiteral("Could not switch this playlist item to the existing "
                                            "URL asset."));
        return UrlUpdateResult::Refused;
    }
    return UrlUpdateResult::Switched;
}

} // namespace

UrlUpdateResult apply_url_update(QWidget* parent, Store& store, const Asset& asset,
                                 const QString& typed, std::optional<qint64> entry_id)
{
    const QString url = typed.trimmed();
    if (url.isEmpty() || url == asset.path)
        return UrlUpdateResult::Unchanged;
    if (!url.startsWith(u"http://") && !url.startsWith(u"https://")) {
        QMessageBox::warning(parent, QStringLiteral("Invalid URL"),
                             QStringLiteral("URL must start with http:// or https://"));
        return UrlUpdateResult::Refused;
    }
    try {
        try {
            store.update_asset_url(asset.id, url);
        } catch (const ValueError& refusal) {
            const std::optional<Asset> existing = store.get_asset_by_path(url);
            if (existing && existing->id != asset.id && entry_id)
                return offer_switch(parent, store, *existing, *entry_id);
            QMessageBox::warning(parent, QStringLiteral("URL Already Exists"), refusal.message());
            return UrlUpdateResult::Refused;
        }
    } catch (const std::exception& error) {
        QMessageBox::critical(parent, QStringLiteral("Update Failed"),
                              QStringLiteral("Failed to update URL: ") +
                                  QString::fromUtf8(error.what()));
        return UrlUpdateResult::Refused;
    }
    QMessageBox::information(parent, QStringLiteral("URL Updated"),
                             QStringLiteral("URL has been updated successfully.\n\nThis change "
                                            "applies to:\n• Library asset\n• All playlists "
                                            "containing this item\n• All collections containing "
                                            "this item"));
    return UrlUpdateResult::Updated;
}

} // namespace korvane
