#include "ui/library/item_edit_model.h"

#include "core/database/sql.h"
#include "core/database/store.h"

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <unordered_map>

namespace korvane {

namespace {

constexpr int NOTES_PREVIEW = 50;
const QString NO_NOTES = QStringLiteral("Click to add notes");

QString capitalise_words(const QString& name)
{
    QStringList words = name.split(u' ');
    for (QString& word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

QSet<QString> lower_set(const QStringList& names)
{
    QSet<QString> set;
    for (const QString& name : names)
        set.insert(name.toLower());
    return set;
}

EditRow row_of(const Asset& asset)
{
    return {asset.id, false, asset.name, asset.settings, asset.notes.value_or(QString()), {}};
}

EditRow row_of(const Collection& collection)
{
    return {collection.id,
            true,
            collection.name,
            collection.settings,
            collection.notes.value_or(QString()),
            {}};
}

} // namespace

ItemEditModel::ItemEditModel(Store& store, std::vector<EditRow> rows,
                             std::vector<TagDefinition> tags, QObject* parent)
    : QAbstractTableModel(parent)
    , store_(store)
    , rows_(std::move(rows))
    , tags_(std::move(tags))
{
}

std::vector<EditRow> ItemEditModel::load_rows(Store& store, const std::vector<LibraryRow>& items,
                                              bool expand, bool* expanded)
{
    std::vector<const LibraryRow*> collections;
    std::vector<const LibraryRow*> assets;
    for (const LibraryRow& item : items)
        (item.is_collection() ? collections : assets).push_back(&item);
    if (expanded)
        *expanded = false;

    std::vector<EditRow> rows;
    if (!collections.empty() && (expand || (collections.size() == 1 && assets.empty()))) {
        const std::optional<Collection> collection = store.get_collection(collections.front()->id);
        if (collection) {
            if (expanded)
                *expanded = true;
            rows.push_back(row_of(*collection));
            rows.back().tags = lower_set(store.get_collection_tags(collection->id));
            for (const CollectionItem& member : store.get_collection_items(collection->id)) {
                if (member.asset) {
                    rows.push_back(row_of(*member.asset));
                    rows.back().tags = lower_set(store.get_asset_tags(member.asset->id));
                }
            }
            return rows;
        }
    }

    // A whole import reads the two tables once rather than once per row.
    std::unordered_map<qint64, Collection> stored_collections;
    if (!collections.empty()) {
        for (Collection& collection : store.list_collections())
            stored_collections.emplace(collection.id, std::move(collection));
    }
    std::unordered_map<qint64, Asset> stored_assets;
    if (!assets.empty()) {
        for (Asset& asset : store.list_assets())
            stored_assets.emplace(asset.id, std::move(asset));
    }
    for (const LibraryRow* item : collections) {
        if (auto found = stored_collections.find(item->id); found != stored_collections.end())
            rows.push_back(row_of(found->second));
    }
    for (const LibraryRow* item : assets) {
        if (auto found = stored_assets.find(item->id); found != stored_assets.end())
            rows.push_back(row_of(found->second));
    }
    if (rows.empty())
        return rows;
    for (const TagDefinition& tag : store.list_tag_definitions()) {
        QSet<qint64> tagged_assets;
        for (const Asset& asset : store.get_assets_by_tag(tag.name))
            tagged_assets.insert(asset.id);
        QSet<qint64> tagged_collections;
        if (!collections.empty()) {
            for (const Collection& collection : store.get_collections_by_tag(tag.name))
                tagged_collections.insert(collection.id);
        }
        for (EditRow& row : rows) {
            if ((row.collection ? tagged_collections : tagged_assets).contains(row.id))
                row.tags.insert(tag.name.toLower());
        }
    }
    return rows;
}

int ItemEditModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ItemEditModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : tag_count() + 2;
}

QVariant ItemEditModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const EditRow& row = rows_[index.row()];
    const int column = index.column();
    if (column == 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
            return row.name;
        return {};
    }
    if (is_tag_column(column)) {
        if (role == Qt::CheckStateRole) {
            const QString tag = tags_[column - first_tag_column()].name.toLower();
            return row.tags.contains(tag) ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        if (row.notes.isEmpty())
            return NO_NOTES;
        return row.notes.size() > NOTES_PREVIEW ? row.notes.left(NOTES_PREVIEW) + u"..."_qs
                                                : row.notes;
    case Qt::ToolTipRole:
        return row.notes.isEmpty() ? NO_NOTES : row.notes;
    case Qt::ForegroundRole:
        return QColor(row.notes.isEmpty() ? QStringLiteral("#666666") : QStringLiteral("#000000"));
    default:
        return {};
    }
}

QVariant ItemEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("Name");
    if (is_tag_column(section)) {
        const TagDefinition& tag = tags_[section - first_tag_column()];
        const QString icon = tag.icon.value_or(QString());
        if (icon.isEmpty())
            return tag.name.left(1).toUpper() + tag.name.mid(1);
        return icon + u' ' + capitalise_words(tag.name);
    }
    if (section == notes_column())
        return QStringLiteral("Notes");
    return {};
}

Qt::ItemFlags ItemEditModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        flags |= Qt::ItemIsEditable;
    else if (is_tag_column(index.column()))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool ItemEditModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    EditRow& row = rows_[index.row()];
    if (index.column() == 0 && role == Qt::EditRole) {
        row.name = value.toString();
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
        return true;
    }
    if (!is_tag_column(index.column()) || role != Qt::CheckStateRole)
        return false;
    const QString tag = tags_[index.column() - first_tag_column()].name;
    const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
    if (checked == row.tags.contains(tag.toLower()))
        return true;
    try {
        if (checked) {
            row.collection ? store_.add_tag_to_collection(row.id, tag)
                           : store_.add_tag_to_asset(row.id, tag);
            row.tags.insert(tag.toLower());
        } else {
            row.collection ? store_.remove_tag_from_collection(row.id, tag)
                           : store_.remove_tag_from_asset(row.id, tag);
            row.tags.remove(tag.toLower());
        }
    } catch (const std::exception& error) {
        emit write_failed(QString::fromUtf8(error.what()));
        return false;
    }
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit tag_column_changed(index.column());
    return true;
}

bool ItemEditModel::column_all_checked(int column) const
{
    if (rows_.empty() || !is_tag_column(column))
        return false;
    const QString tag = tags_[column - first_tag_column()].name.toLower();
    return std::all_of(rows_.begin(), rows_.end(),
                       [&](const EditRow& row) { return row.tags.contains(tag); });
}

void ItemEditModel::set_column_checked(int column, bool checked)
{
    for (int row = 0; row < rowCount(); ++row)
        setData(index(row, column), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void ItemEditModel::write_setting(int row_number, Setting setting, const QVariant& value)
{
    EditRow& row = rows_.at(row_number);
    PracticeSettings& stored = row.settings;
    const qint64 id = row.id;
    // The tempo and the division are written together; the one not being changed keeps what
    // the row holds (what the panel shows when the row holds nothing).
    const auto write_metronome = [&] {
        const int bpm = stored.bpm.value_or(120);
        const QString subdivision = stored.subdivision.value_or(QStringLiteral("quarter"));
        row.collection ? store_.update_collection_metronome(id, bpm, subdivision)
                       : store_.update_metronome_everywhere(id, bpm, subdivision);
    };
    switch (setting) {
    case Setting::Minutes:
        stored.practice_time = value.toInt();
        row.collection ? store_.update_collection_practice_time(id, value.toInt())
                       : store_.update_practice_time(id, value.toInt());
        break;
    case Setting::Bpm:
        stored.bpm = value.toInt();
        write_metronome();
        break;
    case Setting::Subdivision:
        stored.subdivision = value.toString();
        write_metronome();
        break;
    case Setting::TimeSignature:
        stored.time_signature = value.toString();
        row.collection ? store_.update_collection_time_signature(id, value.toString())
                       : store_.update_asset_time_signature(id, value.toString());
        break;
    case Setting::TimerMode:
        stored.timer_mode = value.toString();
        row.collection ? store_.update_collection_timer_mode(id, value.toString())
                       : store_.update_asset_timer_mode(id, value.toString());
        break;
    }
}

void ItemEditModel::write_notes(int row_number, const QString& notes)
{
    EditRow& row = rows_.at(row_number);
    row.collection ? store_.update_collection_notes(row.id, notes)
                   : store_.update_asset_notes(row.id, notes);
    row.notes = notes;
    const QModelIndex cell = index(row_number, notes_column());
    emit dataChanged(cell, cell);
}

void ItemEditModel::save_names()
{
    for (const EditRow& row : rows_) {
        Session s = store_.session();
        s.exec(row.collection ? "UPDATE collections SET name = ? WHERE id = ?"
                              : "UPDATE assets SET name = ? WHERE id = ?",
               sql::stored_text(row.name, "name"), row.id);
        s.commit();
    }
}

// --- Tag cells ---------------------------------------------------------------------------------

namespace {

QRect check_box_rect(const QStyleOptionViewItem& option)
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionButton button;
    const QRect box = style->subElementRect(QStyle::SE_CheckBoxIndicator, &button, option.widget);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, box.size(), option.rect);
}

} // namespace

void TagCheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

    QStyleOptionButton box;
    box.rect = check_box_rect(option);
    box.state =
        QStyle::State_Enabled |
        (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                               : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

bool TagCheckDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true; // two clicks flip twice; the double click itself does nothing more
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
    } else {
        return false;
    }
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace korvane
