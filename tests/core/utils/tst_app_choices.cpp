// The default-applications editor's maps: rows, locking, choosing, stale locks and transfers.

#include "core/utils/app_choices.h"
#include "support/test_environment.h"

using namespace korvane;
using app_choices::AppMaps;

namespace {

AppMaps sample_maps()
{
    AppMaps maps;
    maps.scanned = {{".pdf", QStringLiteral("org.gnome.Evince.desktop")},
                    {".gp5", std::nullopt},
                    {".mp3", QStringLiteral("vlc.desktop")}};
    maps.locked = {{".mp3", QStringLiteral("audacious.desktop")},
                   {".mscz", QStringLiteral("mscore.desktop")}};
    maps.delays = {{"vlc.desktop", 3.5}, {"audacious.desktop", 1.0}};
    return maps;
}

Asset asset_at(const QString& path)
{
    Asset asset;
    asset.path = path;
    return asset;
}

} // namespace

class TestAppChoices : public QObject {
    Q_OBJECT

private slots:
    void rowsAreUnionWithEnablement();
    void lockUnlockAndChoose();
    void pruneStaleLocks_data();
    void pruneStaleLocks();
    void transfersOnlyBetweenNamedApps();
};

void TestAppChoices::rowsAreUnionWithEnablement()
{
    const std::vector<app_choices::Row> rows = app_choices::rows(sample_maps());
    QStringList listed;
    for (const app_choices::Row& row : rows)
        listed << QStringLiteral("%1 %2 locked=%3 delay=%4 delay_enabled=%5 chooser=%6")
                      .arg(row.ext, row.app.isEmpty() ? QStringLiteral("-") : row.app)
                      .arg(row.locked)
                      .arg(row.delay)
                      .arg(row.delay_enabled)
                      .arg(row.chooser_enabled);
    QCOMPARE(listed, (QStringList{
                         ".gp5 - locked=0 delay=2 delay_enabled=0 chooser=1",
                         ".mp3 audacious.desktop locked=1 delay=1 delay_enabled=0 chooser=0",
                         ".mscz mscore.desktop locked=1 delay=2 delay_enabled=0 chooser=0",
                         ".pdf org.gnome.Evince.desktop locked=0 delay=2 delay_enabled=1 chooser=1",
                     }));
}

void TestAppChoices::lockUnlockAndChoose()
{
    AppMaps maps = sample_maps();
    app_choices::set_locked(maps, QStringLiteral(".pdf"), true);
    QCOMPARE(maps.locked.value(".pdf"), QVariant("org.gnome.Evince.desktop"));
    app_choices::set_locked(maps, QStringLiteral(".gp5"), true); // nothing to lock
    QVERIFY(!maps.locked.contains(".gp5"));

    app_choices::set_locked(maps, QStringLiteral(".mp3"), false);
    QVERIFY(!maps.locked.contains(".mp3"));
    QCOMPARE(app_choices::effective_app(maps, ".mp3"), QStringLiteral("audacious.desktop"));

    app_choices::choose_app(maps, QStringLiteral(".gp5"), QStringLiteral("tuxguitar.desktop"));
    QCOMPARE(maps.locked.value(".gp5"), QVariant("tuxguitar.desktop"));

    app_choices::set_delay(maps, QString(), 4.0); // a row without an application
    app_choices::set_delay(maps, QStringLiteral("vlc.desktop"), 5.0);
    QCOMPARE(maps.delays, (QVariantMap{{"vlc.desktop", 5.0}, {"audacious.desktop", 1.0}}));
}

void TestAppChoices::pruneStaleLocks_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("removed");
    QTest::newRow("all in use") << QStringList{"/m/a.mp3", "/m/b.MSCZ"}
                                << QStringList{".mp3", ".mscz"} << false;
    QTest::newRow("last file gone") << QStringList{"/m/a.mp3"} << QStringList{".mp3"} << true;
    QTest::newRow("web links do not count")
        << QStringList{"https://e.org/a.mp3", "www.e.org/b.mscz"} << QStringList{} << true;
}

void TestAppChoices::pruneStaleLocks()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, kept);
    QFETCH(bool, removed);
    QVariantMap locked = sample_maps().locked;
    std::vector<Asset> assets;
    for (const QString& path : paths)
        assets.push_back(asset_at(path));
    QCOMPARE(app_choices::prune_stale_locks(locked, assets), removed);
    QCOMPARE(locked.keys(), kept);
}

void TestAppChoices::transfersOnlyBetweenNamedApps()
{
    const std::map<QString, QString> before = {
        {".pdf", "Preview"}, {".mp3", ""}, {".gp5", "Guitar Pro 8"}, {".txt", "TextEdit"}};
    const std::map<QString, QString> after = {
        {".pdf", "Reader"}, {".mp3", "VLC"}, {".gp5", "Guitar Pro 8"}, {".txt", ""}};
    const std::vector<app_choices::Transfer> moved = app_choices::transfers(before, after);
    QCOMPARE(moved.size(), size_t(1));
    QCOMPARE(moved.front().ext, QStringLiteral(".pdf"));
    QCOMPARE(moved.front().old_app, QStringLiteral("Preview"));
    QCOMPARE(moved.front().new_app, QStringLiteral("Reader"));
}

KORVANE_TEST_MAIN(TestAppChoices)

#include "tst_app_choices.moc"
