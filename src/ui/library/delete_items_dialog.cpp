/*
 * Lets the user narrow down which collections and files are to be deleted, and returns the choice
 * as two sets of ids. The tree shows each collection with its members below it, and the files
 * outside those collections as top-level rows. Each row carries its type and id as a record and
 * has its own checkbox. The buttons, the summary and get_selections() all walk the same rows, so
 * the check states are the only record of the choice. The tree is filled before the summary is
 * connected to its changes.
 */
#include "ui/library/delete_items_dialog.h"

#include "core/database/asset_usage.h"
#include "core/database/store.h"
#include "ui/models/standard_icons.h"
#include "ui/style/style.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

// The name column also holds each row's record and check state, so code that reads either must use
// this column.
enum Column { NameColumn = 0, TypeColumn = 1, UsedInColumn = 2 };

const QString COLLECTION_TYPE = QStringLiteral("collection");
const QString ASSET_TYPE = QStringLiteral("asset");

// A row without a record gives an empty map, which reads as an empty type and id 0.
QVariantMap record_of(const QTreeWidgetItem* item)
{
    return item->data(NameColumn, Qt::UserRole).toMap();
}

bool is_collection(const QTreeWidgetItem* item)
{
    return record_of(item).value(QStringLiteral("type")).toString() == COLLECTION_TYPE;
}

// Rows start checked, so accepting the dialog untouched selects everything listed. The automatic
// tristate flag is not set: checking or unchecking a collection leaves its members as they are,
// and the other way round.
void set_record(QTreeWidgetItem* item, const QString& type, qint64 id)
{
    item->setData(NameColumn, Qt::UserRole,
                  QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("id"), id}});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(NameColumn, Qt::Checked);
}

// The first five names, then how many more there are.
QString name_list(const QStringList& names)
{
    // Seven names a to g give "a, b, c, d, e and 2 more"; five or fewer are listed in full.
    QString text = names.mid(0, 5).join(QStringLiteral(", "));
    if (names.size() > 5)
        text += QStringLiteral(" and %1 more").arg(names.size() - 5);
    return text;
}

// Collections and top-level files, each followed by its members.
template <typename Visit> void for_each_entry(const QTreeWidget* tree, Visit visit)
{
    // Two levels are enough because _build_tree() nests nothing below a collection's members. A
    // deeper tree would need a recursive walk here, or its lower rows would be missed by the
    // summary and the selection.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        visit(top);
        for (int c = 0; c < top->childCount(); ++c)
            visit(top->child(c));
    }
}

// Only a count of exactly 1 takes the singular.
QString counted(qsizetype count, const QString& singular, const QString& plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? singular : plural);
}

// With auto-default off, a button made here does not become the dialog's default button when it
// gets the focus.
QPushButton* check_button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    return button;
}

} // namespace

DeleteItemsDialog::DeleteItemsDialog(Store& store, const std::vector<LibraryRow>& assets,
                                     const std::vector<LibraryRow>& collections, QWidget* parent)
    : QDialog(parent)
    , store_(store)
    , assets_(assets)
    , collections_(collections)
{
    const QString title = QStringLiteral("Delete from Library");
    setWindowTitle(title);
    setModal(true);
    setMinimumSize(650, 500);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_dialog_header(
        title,
        QStringLiteral("Uncheck anything you want to keep. Deleting a collection does not delete "
                       "its files unless those files are also selected."),
        this));

    auto* check_row = new QHBoxLayout;
    QPushButton* all = check_button(QStringLiteral("Select All"), this);
    connect(all, &QPushButton::clicked, this, [this] { _set_all_checked(true); });
    QPushButton* none = check_button(QStringLiteral("Select None"), this);
    connect(none, &QPushButton::clicked, this, [this] { _set_all_checked(false); });
    QPushButton* only_collections = check_button(QStringLiteral("Only Collections"), this);
    connect(only_collections, &QPushButton::clicked, this,
            &DeleteItemsDialog::_set_only_collections);
    QPushButton* only_items = check_button(QStringLiteral("Only Items"), this);
    connect(only_items, &QPushButton::clicked, this, &DeleteItemsDialog::_set_only_assets);
    for (QPushButton* button : {all, none, only_collections, only_items})
        check_row->addWidget(button);
    check_row->addStretch(1);
    layout->addLayout(check_row);

    tree_ = new QTreeWidget(this);
    tree_->setAccessibleName(QStringLiteral("Items to delete"));
    tree_->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Used In")});
    tree_->setAlternatingRowColors(true);
    // Spares the view from measuring each row's height, which holds only as long as all rows are
    // equally high.
    tree_->setUniformRowHeights(true);
    tree_->setIndentation(20);
    QHeaderView* header = tree_->header();
    header->setMinimumSectionSize(80);
    // The last column would otherwise take up the spare width that is meant for the names.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // Sized to their contents once the tree is built (_fit_columns_to_texts).
    header->setSectionResizeMode(TypeColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(UsedInColumn, QHeaderView::Interactive);
    layout->addWidget(tree_, 1);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("InfoLabel"));
    summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(summary_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_button_->setObjectName(QStringLiteral("DialogCancelButton"));
    cancel_button_->setAccessibleName(QStringLiteral("Cancel"));
    cancel_button_->setAutoDefault(false);
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_button_);
    delete_button_ = new QPushButton(QStringLiteral("Delete Selected"), this);
    delete_button_->setObjectName(QStringLiteral("DangerButton"));
    delete_button_->setAccessibleName(QStringLiteral("Delete Selected"));
    delete_button_->setDefault(true);
    // Accepting only closes the dialog; the deletion is left to the caller, who reads
    // get_selections().
    connect(delete_button_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(delete_button_);
    layout->addLayout(buttons);

    // The order matters: the tree is filled first, then changes are connected, and the summary is
    // written once by hand because no change has been reported yet.
    _build_tree();
    connect(tree_, &QTreeWidget::itemChanged, this, &DeleteItemsDialog::_update_summary);
    _update_summary();
}

// Returns an item without a parent, which the caller must put into the tree or under another item
// to give it an owner. The file and link icons must be loaded before the first call.
QTreeWidgetItem* DeleteItemsDialog::_asset_item(qint64 id, const QString& name, bool is_link,
                                                const AssetUsageDetails& details)
{
    auto* item = new QTreeWidgetItem;
    item->setText(NameColumn, name);
    item->setIcon(NameColumn, is_link ? link_icon_ : file_icon_);
    item->setText(TypeColumn, is_link ? QStringLiteral("URL") : QStringLiteral("File"));
    item->setText(UsedInColumn, _format_usage(details.usage.playlists, details.usage.collections));
    // The tooltip takes collections first while _format_usage() takes playlists first. All of
    // these are string lists, so a swap would compile unnoticed.
    item->setToolTip(UsedInColumn, _format_usage_tooltip(details.usage.collections,
                                                         details.playlists_via_collections,
                                                         details.usage.playlists));
    set_record(item, ASSET_TYPE, id);
    return item;
}

void DeleteItemsDialog::_build_tree()
{
    const QSignalBlocker blocker(tree_);
    // Runs parallel to collections_: entry i holds the members of collection i, so the store is
    // asked once per collection and the second loop below reuses the answer.
    std::vector<std::vector<CollectionItem>> members_of;
    std::vector<qint64> listed;
    std::set<qint64> members;
    for (const LibraryRow& collection : collections_) {
        members_of.push_back(store_.get_collection_items(collection.id));
        for (const CollectionItem& member : members_of.back()) {
            listed.push_back(member.asset_id);
            members.insert(member.asset_id);
        }
    }
    // A selected file that is already shown under a collection gets no row of its own. With
    // collections holding 1, 2 and 2, 3 and with files 2 and 4 selected, the ids listed are 1, 2,
    // 2, 3, 4: file 2 appears under both collections and only file 4 at the top level.
    for (const LibraryRow& asset : assets_) {
        if (!members.count(asset.id))
            listed.push_back(asset.id);
    }
    // One read for every file, however many are listed.
    const QHash<qint64, AssetUsageDetails> usage = read_assets_usage(store_, listed);

    // Loaded before any row is made, because _asset_item() uses these two members.
    file_icon_ = standard_icons::file();
    link_icon_ = standard_icons::web_link();
    const QIcon folder_icon = standard_icons::folder();
    QList<QTreeWidgetItem*> top_level;
    for (size_t i = 0; i < collections_.size(); ++i) {
        auto* item = new QTreeWidgetItem;
        item->setText(NameColumn, collections_[i].name);
        QFont bold = item->font(NameColumn);
        bold.setBold(true);
        item->setFont(NameColumn, bold);
        item->setIcon(NameColumn, folder_icon);
        item->setText(TypeColumn, QStringLiteral("Collection"));
        set_record(item, COLLECTION_TYPE, collections_[i].id);
        for (const CollectionItem& member : members_of[i]) {
            // A member whose asset is absent still gets a row, named "Unknown" and shown as a
            // file, so that it can be checked or kept like the rest.
            const bool is_link = member.asset && member.asset->kind == QLatin1String("url");
            item->addChild(_asset_item(
                member.asset_id, member.asset ? member.asset->name : QStringLiteral("Unknown"),
                is_link, usage.value(member.asset_id)));
        }
        top_level << item;
    }
    for (const LibraryRow& asset : assets_) {
        if (members.count(asset.id))
            continue;
        const AssetUsageDetails details = usage.value(asset.id);
        top_level << _asset_item(asset.id, asset.name, details.kind == QStringLiteral("url"),
                                 details);
    }
    // From here on the tree owns the items. Expanding has to follow, since it acts on rows already
    // in the tree.
    tree_->addTopLevelItems(top_level);
    tree_->expandAll();
    _fit_columns_to_texts();
}

void DeleteItemsDialog::_fit_columns_to_texts()
{
    // The header's own sizing to contents measures every row: thousands of texts, with emoji
    // drawn from compressed bitmaps. The columns hold few distinct texts, so one row of each is
    // measured instead.
    QAbstractItemModel* model = tree_->model();
    // The name column is left out because it stretches to the remaining width.
    for (const int column : {TypeColumn, UsedInColumn}) {
        QSet<QString> measured;
        // Starts from the heading's own width, so a column of short texts does not cut off its
        // title.
        int width = std::max(tree_->header()->minimumSectionSize(),
                             tree_->header()->sectionSizeHint(column));
        const auto measure = [&](const QModelIndex& index) {
            // The text alone can stand for the width because these two columns have neither icons
            // nor a font of their own; the bold font and the icons are set on the name column
            // only. Giving single rows such a style here would make this shortcut wrong.
            if (!measured.contains(index.data().toString())) {
                measured.insert(index.data().toString());
                width = std::max(width, tree_->sizeHintForIndex(index).width());
            }
        };
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex top = model->index(row, column);
            measure(top);
            // By Qt's model convention children belong to the index in column 0, so the row's
            // first cell is used as the parent.
            const QModelIndex parent = top.siblingAtColumn(0);
            for (int child = 0; child < model->rowCount(parent); ++child)
                measure(model->index(child, column, parent));
        }
        tree_->header()->resizeSection(column, width);
    }
}

// Shows counts, playlists first: two playlists and one collection give the playlist symbol with 2,
// two spaces, then the folder symbol with 1. A file used nowhere gets a dash.
QString DeleteItemsDialog::_format_usage(const QStringList& playlists,
                                         const QStringList& collections)
{
    QStringList parts;
    if (!playlists.isEmpty())
        parts << QStringLiteral("\U0001F3B5 %1").arg(playlists.size());
    if (!collections.isEmpty())
        parts << QStringLiteral("\U0001F4C1 %1").arg(collections.size());
    return parts.isEmpty() ? QStringLiteral("\u2014") : parts.join(QStringLiteral("  "));
}

QString DeleteItemsDialog::_format_usage_tooltip(const QStringList& collections,
                                                 const QStringList& playlists_via_collections,
                                                 const QStringList& playlists)
{
    QStringList lines;
    if (!collections.isEmpty()) {
        lines << QStringLiteral("\U0001F4C1 Collections: ") + name_list(collections);
        // Playlists that hold the file through a collection are indented below the collections
        // line, so they are listed only when there is one. Playlists that hold the file directly
        // follow on their own line.
        if (!playlists_via_collections.isEmpty()) {
            lines << QStringLiteral("  \u21B3 \U0001F3B5 In playlists (via collection): ") +
                         name_list(playlists_via_collections);
        }
    }
    if (!playlists.isEmpty())
        lines << QStringLiteral("\U0001F3B5 Playlists (direct): ") + name_list(playlists);
    if (lines.isEmpty())
        lines << QStringLiteral("Not used in any playlists or collections");
    return lines.join(u'\n');
}

// Asks state_of for each row's new state. The tree's signals are blocked meanwhile, as each
// changed row would otherwise recount the whole tree; the inner scope ends the block before the
// single update at the end. The model is a separate object and still reports its changes, so the
// checkboxes are repainted.
template <typename StateOf> void DeleteItemsDialog::_set_checks(StateOf state_of)
{
    {
        const QSignalBlocker blocker(tree_);
        for_each_entry(tree_, [&](QTreeWidgetItem* item) {
            item->setCheckState(NameColumn, state_of(item) ? Qt::Checked : Qt::Unchecked);
        });
    }
    _update_summary();
}

void DeleteItemsDialog::_set_all_checked(bool checked)
{
    _set_checks([checked](const QTreeWidgetItem*) { return checked; });
}

// Members are unchecked along with the other files, so the collections go and their files stay.
void DeleteItemsDialog::_set_only_collections()
{
    _set_checks([](const QTreeWidgetItem* item) { return is_collection(item); });
}

// The reverse: collections are kept, while files are checked, those listed under a collection
// included.
void DeleteItemsDialog::_set_only_assets()
{
    _set_checks([](const QTreeWidgetItem* item) { return !is_collection(item); });
}

void DeleteItemsDialog::_update_summary()
{
    // A call that arrives while the summary is being written returns at once instead of starting a
    // second count.
    if (updating_summary_)
        return;
    updating_summary_ = true;
    qsizetype collections = 0;
    qsizetype assets = 0;
    // Unchecked rows are counted together, collections and files alike, and are all called items
    // in the text.
    qsizetype kept = 0;
    const auto count = [&](const QTreeWidgetItem* item) {
        if (item->checkState(NameColumn) != Qt::Checked)
            ++kept;
        else if (is_collection(item))
            ++collections;
        else
            ++assets;
    };
    for_each_entry(tree_, count);
    QStringList parts;
    if (collections > 0)
        parts << counted(collections, QStringLiteral("collection"), QStringLiteral("collections"));
    if (assets > 0)
        parts << counted(assets, QStringLiteral("item"), QStringLiteral("items"));
    QString text =
        QStringLiteral("Deleting: %1")
            .arg(parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", ")));
    // One collection and three files checked with two rows unchecked read "Deleting: 1 collection,
    // 3 items", a bullet, then "Keeping: 2 items". With nothing unchecked the second part is left
    // out.
    if (kept > 0) {
        text += QStringLiteral("  \u2022  Keeping: ") +
                counted(kept, QStringLiteral("item"), QStringLiteral("items"));
    }
    summary_->setText(text);
    updating_summary_ = false;
}

// Reads the check states as they are at the time of the call, whether the dialog was accepted or
// cancelled, so the caller must look at the dialog's result first.
DeleteItemsDialog::Selections DeleteItemsDialog::get_selections() const
{
    Selections chosen;
    const auto take = [&](const QTreeWidgetItem* item) {
        if (item->checkState(NameColumn) != Qt::Checked)
            return;
        const QVariantMap record = record_of(item);
        const qint64 id = record.value(QStringLiteral("id")).toLongLong();
        // Collections and assets go into separate sets, as their ids are told apart only by the
        // type in the record. A file checked under two collections is returned once.
        if (record.value(QStringLiteral("type")).toString() == COLLECTION_TYPE)
            chosen.collections_to_delete.insert(id);
        else
            chosen.assets_to_delete.insert(id);
    };
    for_each_entry(tree_, take);
    return chosen;
}

} // namespace korvane
