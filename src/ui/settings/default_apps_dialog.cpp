#include "ui/settings/default_apps_dialog.h"

#include "core/utils/xdg_applications.h"
#include "ui/screen/screen_geometry.h"

#include "ui/style/style.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace korvane {

namespace {

enum Column { EXT_COLUMN, APP_COLUMN, DELAY_COLUMN, CHOOSE_COLUMN, LOCK_COLUMN };

// A delay box that leaves the mouse wheel to the table, so scrolling never changes a delay.
class DelayBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

QWidget* centred(QWidget* widget)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget, 0, Qt::AlignCenter);
    return holder;
}

} // namespace

QString app_display_name(const QString& app)
{
    QString shown = QDir::isAbsolutePath(app) ? QFileInfo(app).fileName() : app;
    if (shown.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
        shown.chop(4);
    return shown;
}

DefaultAppsDialog::AppChooser platform_app_chooser()
{
    return [](QWidget* parent, const QString& ext) -> std::optional<QString> {
        const QString title = QObject::tr("Select Default App for %1 files").arg(ext);
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
#ifdef Q_OS_WIN
        const QString start =
            qEnvironmentVariable("PROGRAMFILES", QStringLiteral("C:\\Program Files"));
        const QString filter = QObject::tr("Applications (*.exe)");
#else
        const QString start = QStringLiteral("/Applications");
        const QString filter = QObject::tr("Applications (*.app)");
#endif
        const QString chosen = QFileDialog::getOpenFileName(parent, title, start, filter);
        if (chosen.isEmpty())
            return std::nullopt;
#ifdef Q_OS_WIN
        return chosen;
#else
        return app_display_name(QFileInfo(chosen).fileName());
#endif
#else
        const std::vector<DesktopApplication> offered =
            list_applications_for_type(mime_type_for_extension(ext));
        if (offered.empty()) {
            QMessageBox::information(
                parent, title, QObject::tr("No installed application declares %1 files.").arg(ext));
            return std::nullopt;
        }
        QStringList names;
        for (const DesktopApplication& app : offered)
            names << app.name;
        bool ok = false;
        const QString name =
            QInputDialog::getItem(parent, title, QObject::tr("Application:"), names, 0, false, &ok);
        if (!ok)
            return std::nullopt;
        return offered[size_t(names.indexOf(name))].id;
#endif
    };
}

DefaultAppsDialog::DefaultAppsDialog(app_choices::AppMaps maps, AppChooser choose_app,
                                     QWidget* parent)
    : QDialog(parent)
    , maps_(std::move(maps))
    , choose_app_(std::move(choose_app))
{
    setWindowTitle(tr("Manage Default Apps"));
    resize(cap_size_to_screen(this, 700, 500));

    auto* header = new QLabel(tr("Configure which apps open each file type when practicing.\n"
                                 "Click 🔒 to lock an app (prevents changes from system scans)."));
    header->setWordWrap(true);

    table = new QTableWidget(0, 5);
    table->setHorizontalHeaderLabels(
        {tr("File Type"), tr("Default App"), tr("Restore Delay (s)"), QString(), QString()});
    for (int column : {EXT_COLUMN, DELAY_COLUMN, CHOOSE_COLUMN, LOCK_COLUMN})
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(APP_COLUMN, QHeaderView::Stretch);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(32);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px; margin: 0px; }"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(table);
    add_dialog_buttons(this, layout, tr("Save"));
    _rebuild_table();
}

void DefaultAppsDialog::_rebuild_table()
{
    const std::vector<app_choices::Row> rows = app_choices::rows(maps_);
    table->setRowCount(0);
    table->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const app_choices::Row& row = rows[size_t(i)];
        table->setItem(i, EXT_COLUMN, new QTableWidgetItem(row.ext));
        auto* app =
            new QTableWidgetItem(row.app.isEmpty() ? tr("Not set") : app_display_name(row.app));
        app->setToolTip(row.app);
        table->setItem(i, APP_COLUMN, app);

        auto* delay = new DelayBox;
        delay->setRange(0.0, 15.0);
        delay->setSingleStep(0.5);
        delay->setDecimals(1);
        delay->setSuffix(QStringLiteral(" s"));
        delay->setToolTip(tr("Delay before restore for this app"));
        delay->setValue(row.delay);
        delay->setEnabled(row.delay_enabled);
        const QString app_value = row.app;
        connect(delay, &QDoubleSpinBox::valueChanged, this, [this, app_value](double seconds) {
            app_choices::set_delay(maps_, app_value, seconds);
        });
        table->setCellWidget(i, DELAY_COLUMN, delay);

        auto* choose = new QPushButton(QStringLiteral("📁"));
        choose->setFixedSize(40, 28);
        choose->setToolTip(tr("Choose app..."));
        choose->setEnabled(row.chooser_enabled);
        const QString ext = row.ext;
        connect(choose, &QPushButton::clicked, this, [this, ext] {
            const std::optional<QString> chosen =
                choose_app_ ? choose_app_(this, ext) : std::nullopt;
            if (!chosen || chosen->isEmpty())
                return;
            app_choices::choose_app(maps_, ext, *chosen);
            // Rebuilt once this button's click has returned: the rebuild deletes the button.
            QMetaObject::invokeMethod(this, &DefaultAppsDialog::_rebuild_table,
                                      Qt::QueuedConnection);
        });
        table->setCellWidget(i, CHOOSE_COLUMN, centred(choose));

        auto* lock = new QPushButton(row.locked ? QStringLiteral("🔒") : QStringLiteral("🔓"));
        lock->setCheckable(true);
        lock->setChecked(row.locked);
        lock->setFixedSize(40, 28);
        lock->setToolTip(tr("Lock/unlock this app choice"));
        connect(lock, &QPushButton::toggled, this, [this, ext](bool locked) {
            app_choices::set_locked(maps_, ext, locked);
            QMetaObject::invokeMethod(this, &DefaultAppsDialog::_rebuild_table,
                                      Qt::QueuedConnection);
        });
        table->setCellWidget(i, LOCK_COLUMN, centred(lock));
    }
}

} // namespace korvane
