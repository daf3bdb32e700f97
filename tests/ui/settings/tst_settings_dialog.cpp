// The settings window: its fields and their preferences, and the data tab's export and import.

#include "core/database/store.h"
#include "core/errors.h"
#include "core/preferences.h"
#include "support/modal_answer.h"
#include "support/test_environment.h"
#include "support/widget_test_main.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_flow.h"
#include "ui/settings/settings_values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QSpinBox>

using namespace korvane;

namespace {

// What the dialog shows for a preference key.
QVariant shown_value(const SettingsDialog& dialog, const QString& key)
{
    const std::vector<std::pair<QString, QVariant>> values = settings_dialog_values(dialog);
    for (const auto& [name, value] : values) {
        if (name == key)
            return value;
    }
    return QVariant();
}

QByteArray bytes_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `act` on the settings window once it is shown modally.
void when_settings_shown(const std::function<void(SettingsDialog&)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void fieldsShowPreferences_data();
    void fieldsShowPreferences();
    void okWritesEveryKeyInOrder();
    void cancelWritesNothing();
    void returnKeySaves();
    void exportSuggestsDatedFileAndReports();
    void exportFailureIsReported();
    void importDeclinedOrRefusedChangesNothing_data();
    void importDeclinedOrRefusedChangesNothing();
    void importReplacesLibraryAndRestarts();
    void failedRestartIsReported();

private:
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<test::TemporaryStore> library_;
};

void TestSettingsDialog::init()
{
    settings_ = prefs::open_scope(prefs::scope::PRACTICE_WINDOW);
    settings_->clear();
    library_ = std::make_unique<test::TemporaryStore>();
}

void TestSettingsDialog::fieldsShowPreferences_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
    QTest::addColumn<QVariant>("shown");
    const QVariant none;
    QTest::newRow("minimize default") << "minimize_on_launch" << none << QVariant(true);
    QTest::newRow("cleanup default") << "desktop_cleanup_enabled" << none << QVariant(true);
    QTest::newRow("auto-start default")
        << "timer_auto_start_on_item_launch" << none << QVariant(false);
    QTest::newRow("with metronome default")
        << "timer_auto_start_with_metronome" << none << QVariant(false);
    QTest::newRow("space default") << "compact_spacebar_mode" << none << QVariant("metronome_only");
    QTest::newRow("delay default") << "restore_global_delay_sec" << none << QVariant(2.0);
    QTest::newRow("poll default") << "restore_poll_interval_ms" << none << QVariant(500);
    QTest::newRow("stable default") << "restore_stable_polls_required" << none << QVariant(2);

    QTest::newRow("minimize off") << "minimize_on_launch" << QVariant("false") << QVariant(false);
    QTest::newRow("space timer") << "compact_spacebar_mode" << QVariant("timer_and_metronome")
                                 << QVariant("timer_and_metronome");
    QTest::newRow("space unknown")
        << "compact_spacebar_mode" << QVariant("both") << QVariant("metronome_only");
    QTest::newRow("delay above range")
        << "restore_global_delay_sec" << QVariant(12.5) << QVariant(10.0);
    QTest::newRow("delay rounded")
        << "restore_global_delay_sec" << QVariant("3.54") << QVariant(3.5);
    QTest::newRow("poll below range")
        << "restore_poll_interval_ms" << QVariant(20) << QVariant(100);
    QTest::newRow("stable above range")
        << "restore_stable_polls_required" << QVariant(40) << QVariant(10);
}

void TestSettingsDialog::fieldsShowPreferences()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, shown);
    if (stored.isValid())
        settings_->setValue(key, stored);
    SettingsDialog dialog;
    fill_settings_dialog(dialog, *settings_);
    QCOMPARE(shown_value(dialog, key), shown);
}

void TestSettingsDialog::okWritesEveryKeyInOrder()
{
    SettingsDialog dialog;
    fill_settings_dialog(dialog, *settings_);
    QStringList keys;
    for (const auto& entry : settings_dialog_values(dialog))
        keys << entry.first;
    QCOMPARE(keys, (QStringList{"minimize_on_launch", "desktop_cleanup_enabled",
                                "restore_global_delay_sec", "restore_poll_interval_ms",
                                "restore_stable_polls_required", "timer_auto_start_on_item_launch",
                                "timer_auto_start_with_metronome", "compact_spacebar_mode"}));

    when_settings_shown([](SettingsDialog& shown) {
        shown.cleanup_checkbox->setChecked(false);
        shown.spacebar_mode_combo->setCurrentIndex(1);
        shown.restore_poll_interval_spin->setValue(800);
        shown.accept();
    });
    show_settings(nullptr, library_->store(), *settings_, SettingsHooks{});
    QCOMPARE(prefs::read(*settings_, prefs::DESKTOP_CLEANUP_ENABLED), false);
    QCOMPARE(prefs::read(*settings_, prefs::COMPACT_SPACEBAR_MODE),
             QStringLiteral("timer_and_metronome"));
    QCOMPARE(prefs::read(*settings_, prefs::RESTORE_POLL_INTERVAL_MS), 800);
    QCOMPARE(settings_->value(QStringLiteral("minimize_on_launch")), QVariant(true));
}

void TestSettingsDialog::cancelWritesNothing()
{
    SettingsHooks hooks;
    bool apps_opened = false;
    hooks.manage_default_apps = [&](QWidget*) {
        apps_opened = true;
        settings_->setValue(QStringLiteral("locked_apps"), QVariantMap{{".pdf", "Okular"}});
    };
    when_settings_shown([](SettingsDialog& shown) {
        shown.cleanup_checkbox->setChecked(false);
        shown.manage_apps_btn->click();
        shown.reject();
    });
    show_settings(nullptr, library_->store(), *settings_, hooks);
    QVERIFY(apps_opened);
    QCOMPARE(settings_->allKeys(), QStringList{QStringLiteral("locked_apps")});
}

void TestSettingsDialog::returnKeySaves()
{
    SettingsHooks hooks;
    int editors_opened = 0;
    hooks.manage_default_apps = [&](QWidget*) {
        ++editors_opened;
    };
    hooks.manage_tags = [&](QWidget*) {
        ++editors_opened;
    };
    when_settings_shown([](SettingsDialog& shown) {
        shown.minimize_on_launch_checkbox->setFocus();
        shown.minimize_on_launch_checkbox->setChecked(false);
        QTest::keyClick(shown.minimize_on_launch_checkbox, Qt::Key_Return);
        if (shown.isVisible())
            shown.reject();
    });
    show_settings(nullptr, library_->store(), *settings_, hooks);
    // Return is OK, not the first of the dialog's other buttons.
    QCOMPARE(editors_opened, 0);
    QCOMPARE(settings_->value(QStringLiteral("minimize_on_launch")), QVariant(false));
}

void TestSettingsDialog::exportSuggestsDatedFileAndReports()
{
    QDialog dialog;
    SettingsHooks hooks;
    QString suggested;
    const QString target = QDir(library_->dir()).filePath(QStringLiteral("mine.sqlite3"));
    hooks.choose_export_file = [&](QWidget*, const QString& offered) {
        suggested = offered;
        return target;
    };
    test::MessageBoxAnswerer boxes;
    export_database(&dialog, library_->store(), hooks);

    QCOMPARE(suggested, QDir(library_->dir())
                            .filePath(QStringLiteral("library_backup_") +
                                      QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                      QStringLiteral(".sqlite3")));
    QCOMPARE(boxes.boxes,
             QStringList{QStringLiteral("Export Complete|Library exported to:\n") + target});
    QVERIFY(bytes_of(target).startsWith("SQLite format 3"));
}

void TestSettingsDialog::exportFailureIsReported()
{
    QDialog dialog;
    SettingsHooks hooks;
    hooks.choose_export_file = [&](QWidget*, const QString&) {
        return library_->path();
    };
    const QByteArray before = bytes_of(library_->path());
    test::MessageBoxAnswerer boxes;
    export_database(&dialog, library_->store(), hooks);
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.boxes.front().startsWith(
                 QStringLiteral("Export Failed|Could not export the database:")),
             qPrintable(boxes.boxes.front()));
    QCOMPARE(bytes_of(library_->path()), before);
}

void TestSettingsDialog::importDeclinedOrRefusedChangesNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("answered No") << int(QMessageBox::No) << QStringList{"Replace Library?"};
    QTest::newRow("not a library")
        << int(QMessageBox::Yes) << QStringList{"Replace Library?", "Import Failed"};
}

void TestSettingsDialog::importDeclinedOrRefusedChangesNothing()
{
    QFETCH(int, answer);
    QFETCH(QStringList, titles);
    const QString source = QDir(library_->dir()).filePath(QStringLiteral("notes.txt"));
    QFile text(source);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    text.close();
    QDialog dialog;
    SettingsHooks hooks;
    hooks.choose_import_file = [&](QWidget*) {
        return source;
    };
    int restarts = 0;
    hooks.restart = [&] {
        ++restarts;
    };
    const QByteArray before = bytes_of(library_->path());

    test::MessageBoxAnswerer boxes(static_cast<QMessageBox::StandardButton>(answer));
    import_database(&dialog, library_->store(), hooks);

    QStringList shown_titles;
    for (const QString& box : boxes.boxes)
        shown_titles << box.section(u'|', 0, 0);
    QCOMPARE(shown_titles, titles);
    QCOMPARE(boxes.default_buttons.front(), QMessageBox::No);
    QCOMPARE(restarts, 0);
    QCOMPARE(bytes_of(library_->path()), before);
    library_->store().add_asset(QStringLiteral("still writable"), QStringLiteral("https://e.org"));
}

void TestSettingsDialog::importReplacesLibraryAndRestarts()
{
    test::TemporaryStore backup;
    backup->add_asset(QStringLiteral("from the backup"), QStringLiteral("https://e.org/b"));
    backup.store().reset_connections();
    QDialog dialog;
    dialog.show();
    SettingsHooks hooks;
    hooks.choose_import_file = [&](QWidget*) {
        return backup.path();
    };
    int restarts = 0;
    bool dialog_open_at_restart = true;
    hooks.restart = [&] {
        ++restarts;
        dialog_open_at_restart = dialog.isVisible();
    };

    test::MessageBoxAnswerer boxes(QMessageBox::Yes);
    import_database(&dialog, library_->store(), hooks);

    QCOMPARE(restarts, 1);
    QVERIFY(!dialog_open_at_restart);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(boxes.boxes.size(), 2);
    QVERIFY2(boxes.boxes.back().startsWith(
                 QStringLiteral("Import Complete|Library database restored successfully.")),
             qPrintable(boxes.boxes.back()));
    QVERIFY(boxes.boxes.back().endsWith(QStringLiteral("The app will now restart.")));
    QVERIFY_THROWS_EXCEPTION(ValueError, library_->store().count_assets());
    Store reopened(library_->path());
    QCOMPARE(reopened.list_assets().size(), size_t(1));
    QCOMPARE(reopened.list_assets().front().name, QStringLiteral("from the backup"));
}

void TestSettingsDialog::failedRestartIsReported()
{
    test::TemporaryStore backup;
    QDialog dialog;
    SettingsHooks hooks;
    hooks.choose_import_file = [&](QWidget*) {
        return backup.path();
    };
    hooks.restart = [] {
        throw std::runtime_error("No such file or directory");
    };
    test::MessageBoxAnswerer boxes(QMessageBox::Yes);
    import_database(&dialog, library_->store(), hooks);
    QCOMPARE(boxes.boxes.size(), 3);
    QVERIFY2(boxes.boxes.back().startsWith(QStringLiteral("Restart Failed|")),
             qPrintable(boxes.boxes.back()));
    QVERIFY(boxes.boxes.back().contains(QStringLiteral("Please start it again")));
}

KORVANE_WIDGET_TEST_MAIN(TestSettingsDialog)

#include "tst_settings_dialog.moc"
