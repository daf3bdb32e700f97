// Changing a web-link item's address from the compact timer: the outcomes, and the switch to an
// asset that already has the address.

#include "ui/timer/url_update_dialog.h"

#include "core/database/store.h"
#include "ui/timer/scrolling_label.h"
#include "ui/timer/timer_dialog.h"
#include "ui/timer/timer_owner.h"

#include "support/library_fixture.h"
#include "support/modal_answer.h"
#include "support/simulated_ticks.h"
#include "support/widget_test_main.h"
#include "timer_library.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString LESSON_URL = QStringLiteral("https://example.org/Lesson");

// Records each switch with what the library and the timer held when it was reported.
class LinkOwner final : public FakeOwner {
public:
    using FakeOwner::FakeOwner;

    void entry_asset_switched(qint64 entry_id) override
    {
        switched.push_back(entry_id);
        switched_to = store().get_playlist_item_by_id(entry_id)->item_id;
        if (timer)
            timer_when_told =
                QStringLiteral("%1|%2").arg(timer->isVisible() ? "visible" : "closed",
                                            timer->timer().is_running() ? "counting" : "still");
    }

    QPointer<TimerDialog> timer;
    std::vector<qint64> switched;
    std::optional<qint64> switched_to;
    QString timer_when_told;
};

// The link "Lesson" in a playlist, another link "Other", and a file entry.
struct Links {
    TemporaryStore db;
    Asset lesson = add_link(db.store(), "Lesson");
    Asset other = add_link(db.store(), "Other");
    Asset score = add_file(db.store(), "Score");
    qint64 lesson_entry = 0;
    qint64 score_entry = 0;

    Links()
    {
        const qint64 daily = db->create_playlist("Daily").id;
        db->add_to_playlist(daily, {lesson.id, score.id});
        lesson_entry = db->playlist_items(daily).at(0).id;
        score_entry = db->playlist_items(daily).at(1).id;
    }

    qint64 entry_asset() { return db->get_playlist_item_by_id(lesson_entry)->item_id; }
};

} // namespace

class TstUrlUpdate : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("with_entry");
        QTest::addColumn<bool>("answer_yes");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("lesson_path");
        QTest::addColumn<bool>("entry_moved");

        const auto unchanged = int(UrlUpdateResult::Unchanged);
        const auto refused = int(UrlUpdateResult::Refused);
        const QString taken = QStringLiteral(
            "URL Already Exists|This URL already exists in the library as 'Other'.\n\nDo you "
            "want to switch this playlist item to that existing URL asset?");
        QTest::newRow("blank") << "   " << true << true << unchanged << "" << LESSON_URL << false;
        QTest::newRow("same address, padded")
            << " " + LESSON_URL + " " << true << true << unchanged << "" << LESSON_URL << false;
        QTest::newRow("not a web address")
            << "example.org/new" << true << true << refused
            << "Invalid URL|URL must start with http:// or https://" << LESSON_URL << false;
        QTest::newRow("new address")
            << " https://example.org/new " << true << true << int(UrlUpdateResult::Updated)
            << "URL Updated|URL has been updated successfully.\n\nThis change applies to:\n"
               "• Library asset\n• All playlists containing this item\n"
               "• All collections containing this item"
            << "https://example.org/new" << false;
        QTest::newRow("taken, switch")
            << "https://example.org/Other" << true << true << int(UrlUpdateResult::Switched)
            << taken << LESSON_URL << true;
        QTest::newRow("taken, keep") << "https://example.org/Other" << true << false << unchanged
                                     << taken << LESSON_URL << false;
        QTest::newRow("taken, no entry")
            << "https://example.org/Other" << false << true << refused
            << "URL Already Exists|URL already exists in library as 'Other'." << LESSON_URL
            << false;
    }

    void outcomes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, with_entry);
        QFETCH(bool, answer_yes);
        QFETCH(QString, box);
        QFETCH(bool, entry_moved);
        Links links;
        MessageBoxAnswerer answerer(answer_yes ? QMessageBox::Yes : QMessageBox::No);
        const UrlUpdateResult result =
            apply_url_update(nullptr, links.db.store(), links.lesson, typed,
                             with_entry ? std::optional(links.lesson_entry) : std::nullopt);

        QTEST(int(result), "result");
        QCOMPARE(answerer.boxes, box.isEmpty() ? QStringList() : QStringList{box});
        if (box.startsWith(u"URL Already Exists|This"))
            QCOMPARE(answerer.default_buttons.front(), QMessageBox::Yes);
        QTEST(links.db->get_asset(links.lesson.id)->path, "lesson_path");
        QCOMPARE(links.entry_asset(), entry_moved ? links.other.id : links.lesson.id);
    }

    void only_a_web_link_offers_the_address()
    {
        Links links;
        LinkOwner owner(links.db.store());
        CountingAlarm alarm;
        for (const bool link : {true, false}) {
            TimerServices services;
            services.owner = &owner;
            services.alarm = &alarm;
            TimerDialog timer(std::move(services), 5, "x",
                              link ? links.lesson_entry : links.score_entry);
            auto* name = timer.findChild<ScrollingLabel*>(QStringLiteral("CompactNowPlaying"));
            QCOMPARE(name->toolTip(),
                     link ? QStringLiteral("Right-click to update URL") : QString());
            emit name->customContextMenuRequested(QPoint(1, 1));
            QCOMPARE(timer.findChild<UrlUpdateDialog*>() != nullptr, link);
        }
    }

    // The entry now plays the other asset: the session is told once the switch is stored and
    // this timer, whose count belonged to the old asset, is closed and silent.
    void switching_through_the_dialog_relaunches()
    {
        Links links;
        LinkOwner owner(links.db.store());
        CountingAlarm alarm;
        TimerServices services;
        services.owner = &owner;
        services.alarm = &alarm;
        TimerDialog timer(std::move(services), 5, "Lesson", links.lesson_entry);
        owner.timer = &timer;
        timer._switch_to_compact();
        timer._toggle_compact_timer(false);
        emit timer.findChild<ScrollingLabel*>(QStringLiteral("CompactNowPlaying"))
            ->customContextMenuRequested(QPoint(1, 1));
        QPointer<UrlUpdateDialog> dialog = timer.findChild<UrlUpdateDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->new_url_edit()->accessibleName().isEmpty());
        dialog->new_url_edit()->setText("https://example.org/Other");

        MessageBoxAnswerer answerer(QMessageBox::Yes);
        dialog->accept();
        QCOMPARE(answerer.boxes.last(),
                 QStringLiteral("Switched to Existing URL|This playlist item now points to the "
                                "existing URL asset in your library."));
        QCOMPARE(owner.switched, std::vector<qint64>{links.lesson_entry});
        QCOMPARE(owner.switched_to, links.other.id);
        QCOMPARE(owner.timer_when_told, QStringLiteral("closed|still"));
        QVERIFY(!timer.isVisible());
        QTRY_VERIFY(!dialog);
    }
};

KORVANE_WIDGET_TEST_MAIN(TstUrlUpdate)
#include "tst_url_update.moc"
