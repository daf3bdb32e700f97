// The default-applications editor as the settings window opens it: stale locks pruned before it
// shows, choices stored on Save only, saved window positions moved to the new application.

#include "core/database/store.h"
#include "core/preferences.h"
#include "support/test_environment.h"
#include "support/widget_test_main.h"
#include "ui/settings/default_apps_flow.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace korvane;

namespace {

const QString LAYOUT = QStringLiteral(R"([{"app": "evince.desktop", "title": "Score"}])");

// Runs `act` on the editor once it is shown modally.
void when_shown(const std::function<void(DefaultAppsDialog&)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<DefaultAppsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

int row_of(DefaultAppsDialog& dialog, const QString& ext)
{
    for (int row = 0; row < dialog.table->rowCount(); ++row) {
        if (dialog.table->item(row, 0)->text() == ext)
            return row;
    }
    return -1;
}

QPushButton* button_in(DefaultAppsDialog& dialog, int row, int column)
{
    return dialog.table->cellWidget(row, column)->findChild<QPushButton*>();
}

} // namespace

class TestDefaultAppsDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void saveStoresChoiceAndMovesLayouts();
    void cancelKeepsOnlyThePruning();

private:
    std::unique_ptr<test::TemporaryStore> library_;
    std::unique_ptr<QSettings> settings_;
    app_choices::AppMaps maps_;
    qint64 score_id_ = 0;
    QStringList statuses_;
};

void TestDefaultAppsDialog::init()
{
    library_ = std::make_unique<test::TemporaryStore>();
    score_id_ = library_->store()
                    .add_asset(QStringLiteral("Score"), QStringLiteral("/music/score.pdf"),
                               QStringLiteral("file"))
                    ->id;
    library_->store().save_window_snapshot(QStringLiteral("asset"), score_id_, LAYOUT);
    settings_ = prefs::open_scope(prefs::scope::PRACTICE_WINDOW);
    settings_->clear();
    maps_ = {};
    // The last Guitar Pro file left the library since ".gp5" was locked.
    maps_.locked = {{".pdf", "evince.desktop"}, {".gp5", "tuxguitar.desktop"}};
    statuses_.clear();
}

void TestDefaultAppsDialog::saveStoresChoiceAndMovesLayouts()
{
    QStringList shown_types;
    QString chooser_asked_for;
    when_shown([&](DefaultAppsDialog& dialog) {
        for (int row = 0; row < dialog.table->rowCount(); ++row)
            shown_types << dialog.table->item(row, 0)->text();
        QPushButton* choose = button_in(dialog, row_of(dialog, ".pdf"), 3);
        QVERIFY(!choose->isEnabled()); // locked
        button_in(dialog, row_of(dialog, ".pdf"), 4)->click();
        QCoreApplication::processEvents();
        button_in(dialog, row_of(dialog, ".pdf"), 3)->click();
        QCoreApplication::processEvents();
        dialog.accept();
    });
    const auto chooser = [&](QWidget*, const QString& ext) -> std::optional<QString> {
        chooser_asked_for = ext;
        return QStringLiteral("okular.desktop");
    };
    run_default_apps_dialog(nullptr, library_->store(), *settings_, maps_, chooser,
                            [&](const QString& text, int ms) {
                                statuses_ << QStringLiteral("%1 (%2)").arg(text).arg(ms);
                            });

    QCOMPARE(shown_types, QStringList{".pdf"});
    QCOMPARE(chooser_asked_for, QStringLiteral(".pdf"));
    QCOMPARE(prefs::read_map(*settings_, prefs::LOCKED_APPS),
             (QVariantMap{{".pdf", "okular.desktop"}}));
    QCOMPARE(maps_.locked, (QVariantMap{{".pdf", "okular.desktop"}}));
    QVERIFY(library_->store()
                .get_window_snapshot(QStringLiteral("asset"), score_id_)
                ->snapshot_data.contains(QStringLiteral("okular.desktop")));
    QCOMPARE(statuses_, QStringList{"Transferred 1 saved window position(s) from "
                                    "evince.desktop to okular.desktop (5000)"});
}

void TestDefaultAppsDialog::cancelKeepsOnlyThePruning()
{
    when_shown([](DefaultAppsDialog& dialog) {
        button_in(dialog, row_of(dialog, ".pdf"), 4)->click();
        QCoreApplication::processEvents();
        dialog.reject();
    });
    run_default_apps_dialog(nullptr, library_->store(), *settings_, maps_, {}, {});
    const QVariantMap pruned{{".pdf", "evince.desktop"}};
    QCOMPARE(prefs::read_map(*settings_, prefs::LOCKED_APPS), pruned);
    QCOMPARE(maps_.locked, pruned);
    QVERIFY(!settings_->contains(QStringLiteral("app_restore_delays")));
    QCOMPARE(
        library_->store().get_window_snapshot(QStringLiteral("asset"), score_id_)->snapshot_data,
        LAYOUT);
}

KORVANE_WIDGET_TEST_MAIN(TestDefaultAppsDialog)

#include "tst_default_apps_dialog.moc"
