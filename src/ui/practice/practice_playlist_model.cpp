#include "ui/practice/practice_playlist_model.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "core/practice/effective_settings.h"
#include "practice/practice_session.h"
#include "ui/models/library_tooltips.h"
#include "ui/models/standard_icons.h"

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

PracticePlaylistModel::PracticePlaylistModel(PracticeSession& session, QObject* parent)
    : QAbstractTableModel(parent)
    , session_(session)
{
    connect(&session_, &PracticeSession::entries_about_to_reset, this,
            &PracticePlaylistModel::beginResetModel);
    connect(&session_, &PracticeSession::entries_reset, this,
            &PracticePlaylistModel::endResetModel);
    connect(&session_, &PracticeSession::entry_updated, this, [this](qint64 entry_id) {
        if (const std::optional<int> row = row_of(entry_id))
            emit dataChanged(index(*row, 0), index(*row, columnCount() - 1));
    });
}

std::optional<PlaylistItem> PracticePlaylistModel::item_at(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    return items()[size_t(row)];
}

std::optional<int> PracticePlaylistModel::row_of(qint64 entry_id) const
{
    const std::vector<PlaylistItem>& entries = items();
    for (size_t row = 0; row < entries.size(); ++row) {
        if (entries[row].id == entry_id)
            return int(row);
    }
    return std::nullopt;
}

const std::vector<PlaylistItem>& PracticePlaylistModel::items() const
{
    return session_.entries();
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
        for (const CollectionItem& member : session_.store().get_collection_items(collection.id)) {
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
        emit warning(QStringLiteral("Invalid Input"),
                     QStringLiteral("Please enter a valid number."));
        return false;
    }
    // An edit the user made: a failed save is reported to the window, never thrown through Qt.
    const bool minutes = index.column() == TimeColumn;
    try {
        return minutes ? _set_minutes(index, *number) : _set_bpm(index, *number);
    } catch (const std::exception& error) {
        emit warning(
            minutes ? QStringLiteral("Error Saving Time") : QStringLiteral("Error Saving BPM"),
            QStringLiteral("Could not save the change:\n%1").arg(QString::fromUtf8(error.what())));
        return false;
    }
}

bool PracticePlaylistModel::_set_minutes(const QModelIndex& index, int minutes)
{
    if (minutes < ENTRY_MINUTES_MIN || minutes > ENTRY_MINUTES_MAX) {
        emit warning(QStringLiteral("Invalid Time"),
                     QStringLiteral("Time must be between %1 and %2 minutes.")
                         .arg(ENTRY_MINUTES_MIN)
                         .arg(ENTRY_MINUTES_MAX));
        return false;
    }
    session_.store_entry_minutes(items()[size_t(index.row())].id, minutes);
    return true;
}

bool PracticePlaylistModel::_set_bpm(const QModelIndex& index, int bpm)
{
    if (bpm < ENGINE_BPM_MIN || bpm > ENGINE_BPM_MAX) {
        emit warning(QStringLiteral("Invalid BPM"), QStringLiteral("BPM must be between %1 and %2.")
                                                        .arg(ENGINE_BPM_MIN)
                                                        .arg(ENGINE_BPM_MAX));
        return false;
    }
    session_.store_entry_tempo(items()[size_t(index.row())].id, bpm);
    return true;
}

} // namespace korvane
