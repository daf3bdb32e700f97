#include "ui/practice/practice_playlist_model.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "core/practice/effective_settings.h"
#include "ui/models/library_tooltips.h"
#include "ui/models/playlist_items_model.h"
#include "ui/models/standard_icons.h"
#include "ui/practice/practice_model_owner.h"

#include <QStringList>

#include <exception>

namespace korvane {

namespace {

const QStringList HEADERS = {QStringLiteral("Name"), QStringLiteral("Time"), QStringLiteral("BPM")};

// The cell editor hands over text; only a plain whole number is accepted.
std::optional<int> whole_number(const QVariant& value)
{
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace

PracticePlaylistModel::PracticePlaylistModel(Store& store, PracticeModelOwner* owner,
                                             QObject* parent)
    : QAbstractTableModel(parent)
    , store_(store)
    , owner_(owner)
    , entries_(new PlaylistItemsModel(store, std::nullopt, this))
{
}

void PracticePlaylistModel::set_playlist(std::optional<qint64> playlist_id)
{
    beginResetModel();
    playlist_id_ = playlist_id;
    try {
        entries_->set_playlist(playlist_id);
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void PracticePlaylistModel::refresh()
{
    if (!playlist_id_)
        return;
    beginResetModel();
    try {
        entries_->refresh();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

std::optional<PlaylistItem> PracticePlaylistModel::item_at(int row) const
{
    return entries_->item_at(row);
}

const std::vector<PlaylistItem>& PracticePlaylistModel::items() const
{
    return entries_->items();
}

int PracticePlaylistModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items().size());
}

int PracticePlaylistModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(HEADERS.size());
}

QVariant PracticePlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= HEADERS.size())
        return {};
    return HEADERS.at(section);
}

QVariant PracticePlaylistModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PlaylistItem& entry = items()[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return _text(entry, index.column());
    case Qt::DecorationRole:
        if (index.column() != NameColumn)
            return {};
        return entry.item_type == QLatin1String("collection") && entry.collection
                   ? standard_icons::folder()
                   : standard_icons::file();
    case Qt::ToolTipRole:
        if (index.column() != NameColumn)
            return {};
        if (entry.asset)
            return format_asset_tooltip(entry.asset->kind, entry.asset->path);
        if (entry.collection)
            return _collection_tooltip(*entry.collection);
        return {};
    case Qt::UserRole:
        return entry.id;
    default:
        return {};
    }
}

QVariant PracticePlaylistModel::_text(const PlaylistItem& entry, int column) const
{
    switch (column) {
    case NameColumn:
        if (entry.asset)
            return entry.asset->name;
        if (entry.collection)
            return entry.collection->name;
        return QStringLiteral("(Unknown)");
    case TimeColumn:
        return QString::number(entry.settings.practice_time.value_or(0));
    case BpmColumn:
        return QString::number(entry.settings.bpm.value_or(0));
    default:
        return {};
    }
}

// One block per member file: its name, then its path indented on the next line.
QString PracticePlaylistModel::_collection_tooltip(const Collection& collection) const
{
    QStringList blocks;
    try {
        for (const CollectionItem& member : store_.get_collection_items(collection.id)) {
            if (member.asset)
                blocks << QStringLiteral("%1\n  %2").arg(member.asset->name, member.asset->path);
        }
    } catch (const std::exception& error) {
        logging::console_print(
            QStringLiteral("[KVA] Could not read collection %1 for its tooltip: %2")
                .arg(QString::number(collection.id), QString::fromUtf8(error.what())));
        return QStringLiteral("Collection: %1").arg(collection.name);
    }
    return blocks.isEmpty() ? QStringLiteral("(no files)") : blocks.join(QStringLiteral("\n\n"));
}

Qt::ItemFlags PracticePlaylistModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags selectable = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == NameColumn ? selectable : selectable | Qt::ItemIsEditable;
}

bool PracticePlaylistModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    if (index.column() != TimeColumn && index.column() != BpmColumn)
        return false;
    const std::optional<int> number = whole_number(value);
    if (!number) {
        _warn(QStringLiteral("Invalid Input"), QStringLiteral("Please enter a valid number."));
        return false;
    }
    // An edit the user made: a failed save is reported to the window, never thrown through Qt.
    const bool minutes = index.column() == TimeColumn;
    try {
        return minutes ? _set_minutes(index, *number) : _set_bpm(index, *number);
    } catch (const std::exception& error) {
        _warn(
            minutes ? QStringLiteral("Error Saving Time") : QStringLiteral("Error Saving BPM"),
            QStringLiteral("Could not save the change:\n%1").arg(QString::fromUtf8(error.what())));
        return false;
    }
}

bool PracticePlaylistModel::_set_minutes(const QModelIndex& index, int minutes)
{
    if (minutes < ENTRY_MINUTES_MIN || minutes > ENTRY_MINUTES_MAX) {
        _warn(QStringLiteral("Invalid Time"),
              QStringLiteral("Time must be between 1 and 180 minutes."));
        return false;
    }
    const qint64 entry_id = items()[index.row()].id;
    store_.update_playlist_item_time(entry_id, minutes);
    // Keep the cell in step with what was stored; the listing is not read again here.
    entries_->update_item_practice_time(index.row(), minutes);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});

    if (owner_) {
        // The Duration control clamps to its range and, when it changes, stores its own value.
        if (owner_->current_entry_id() == entry_id)
            owner_->set_duration_control(minutes);
        owner_->update_total_time();
    }
    return true;
}

bool PracticePlaylistModel::_set_bpm(const QModelIndex& index, int bpm)
{
    if (bpm < ENGINE_BPM_MIN || bpm > ENGINE_BPM_MAX) {
        _warn(QStringLiteral("Invalid BPM"), QStringLiteral("BPM must be between 20 and 300."));
        return false;
    }
    const PlaylistItem entry = items()[index.row()];
    const QString subdivision = entry.settings.subdivision.value_or(QString());
    save_entry_metronome(store_, entry, bpm,
                         subdivision.isEmpty() ? QString(DEFAULT_SUBDIVISION) : subdivision);
    // Every entry of the same asset or collection shows the new tempo.
    refresh();
    if (owner_ && owner_->current_entry_id() == entry.id)
        owner_->set_bpm_control(bpm);
    return true;
}

void PracticePlaylistModel::_warn(const QString& title, const QString& text)
{
    if (owner_)
        owner_->show_warning(title, text);
    else
        logging::console_print(QStringLiteral("[KVA] %1: %2").arg(title, text));
}

} // namespace korvane
