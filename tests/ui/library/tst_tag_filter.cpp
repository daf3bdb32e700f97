// The tag picker: its button text, its menu built from the vocabulary, and what it reports.

#include "ui/library/tag_filter.h"

#include "core/database/store.h"

#include "support/widget_test_main.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

using namespace korvane;

namespace {

QAction* entry(const TagFilterWidget& filter, const QString& text)
{
    for (QAction* action : filter.menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    qFatal("no menu entry %s", qPrintable(text));
}

QStringList checked_entries(const TagFilterWidget& filter)
{
    QStringList texts;
    for (QAction* action : filter.menu()->actions()) {
        if (action->isChecked())
            texts << action->text();
    }
    return texts;
}

} // namespace

class TestTagFilter : public QObject {
    Q_OBJECT

private slots:
    void button_text_data();
    void button_text();
    void choosing_tags_reports_sorted_names();
    void select_all_none_and_clear();
    void refresh_forgets_the_choice();
    void empty_vocabulary();
};

void TestTagFilter::button_text_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QStringList() << QString::fromUtf8("All tags  \u25BE");
    QTest::newRow("one") << QStringList{"song"} << QString::fromUtf8("Tags: song  \u25BE");
    QTest::newRow("two") << QStringList{"exercise", "song"}
                         << QString::fromUtf8("Tags: exercise, song  \u25BE");
    QTest::newRow("three") << QStringList{"a", "b", "c"}
                           << QString::fromUtf8("Tags: a, b +1  \u25BE");
    QTest::newRow("five") << QStringList{"exercise", "lesson", "rhythm", "scales", "song"}
                          << QString::fromUtf8("Tags: exercise, lesson +3  \u25BE");
}

void TestTagFilter::button_text()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QCOMPARE(tag_filter_button_text(names), text);
}

void TestTagFilter::choosing_tags_reports_sorted_names()
{
    test::TemporaryStore db;
    db->add_tag_definition(QStringLiteral("sight reading"));
    TagFilterWidget filter(db.store());
    QSignalSpy reports(&filter, &TagFilterWidget::filter_changed);
    QCOMPARE(filter.button()->text(), QString::fromUtf8("All tags  \u25BE"));
    QVERIFY(!entry(filter, QStringLiteral("Clear"))->isEnabled());

    entry(filter, QString::fromUtf8("\U0001F3B5 Song"))->trigger();
    entry(filter, QString::fromUtf8("\U0001F4AA Exercise"))->trigger();
    QCOMPARE(filter.button()->text(), QString::fromUtf8("Tags: exercise, song  \u25BE"));
    QCOMPARE(reports.last().first().toStringList(), (QStringList{"exercise", "song"}));
    QVERIFY(entry(filter, QStringLiteral("Clear"))->isEnabled());

    // A tag without an icon shows its name with every word capitalised.
    entry(filter, QStringLiteral("Sight Reading"))->trigger();
    entry(filter, QString::fromUtf8("\U0001F3B5 Song"))->trigger(); // unchecked again
    QCOMPARE(reports.size(), 4);
    QCOMPARE(reports.last().first().toStringList(), (QStringList{"exercise", "sight reading"}));
    QCOMPARE(filter.get_active_filters(), (QStringList{"exercise", "sight reading"}));
}

void TestTagFilter::select_all_none_and_clear()
{
    test::TemporaryStore db;
    TagFilterWidget filter(db.store());
    QSignalSpy reports(&filter, &TagFilterWidget::filter_changed);

    entry(filter, QStringLiteral("Select All"))->trigger();
    const QStringList all{"exercise", "lesson", "rhythm", "scales", "song", "technique"};
    QCOMPARE(reports.last().first().toStringList(), all);
    QCOMPARE(checked_entries(filter).size(), 6);
    QCOMPARE(filter.button()->text(), QString::fromUtf8("Tags: exercise, lesson +4  \u25BE"));

    for (const QString& emptying : {QStringLiteral("Select None"), QStringLiteral("Clear")}) {
        entry(filter, QStringLiteral("Select All"))->trigger();
        entry(filter, emptying)->trigger();
        QCOMPARE(reports.last().first().toStringList(), QStringList());
        QVERIFY(checked_entries(filter).isEmpty());
        QVERIFY(!entry(filter, QStringLiteral("Clear"))->isEnabled());
        QCOMPARE(filter.button()->text(), QString::fromUtf8("All tags  \u25BE"));
    }
}

void TestTagFilter::refresh_forgets_the_choice()
{
    test::TemporaryStore db;
    TagFilterWidget filter(db.store());
    entry(filter, QString::fromUtf8("\U0001F3B5 Song"))->trigger();
    db->delete_tag_definition(QStringLiteral("song"));
    db->add_tag_definition(QStringLiteral("blues"));
    QSignalSpy reports(&filter, &TagFilterWidget::filter_changed);

    filter.refresh();
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().first().toStringList(), QStringList());
    QCOMPARE(filter.button()->text(), QString::fromUtf8("All tags  \u25BE"));
    QVERIFY(checked_entries(filter).isEmpty());
    QVERIFY(entry(filter, QStringLiteral("Blues")));
    for (QAction* action : filter.menu()->actions())
        QVERIFY(!action->text().contains(QStringLiteral("Song")));

    // Reported even when nothing was chosen.
    filter.refresh();
    QCOMPARE(reports.size(), 2);
}

void TestTagFilter::empty_vocabulary()
{
    test::TemporaryStore db;
    for (const TagDefinition& tag : db->list_tag_definitions())
        db->delete_tag_definition(tag.name);
    TagFilterWidget filter(db.store());
    const QList<QAction*> actions = filter.menu()->actions();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first()->text(), QStringLiteral("No tags defined"));
    QVERIFY(!actions.first()->isEnabled());
}

KORVANE_WIDGET_TEST_MAIN(TestTagFilter)
#include "tst_tag_filter.moc"
