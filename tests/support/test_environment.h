#pragma once

#include "core/database/store.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace korvane::test {

// Points HOME, the XDG locations and QSettings at a temporary directory of this process, so that
// no test reads or writes the user's data directory, preferences or desktop. Call before the
// Qt application object exists; the directory is removed when the process ends.
void isolate_process();

// The temporary home of this process (valid after isolate_process()).
QString isolated_home();

// A library database of its own in a fresh temporary directory.
class TemporaryStore {
public:
    TemporaryStore();

    Store& store() { return *store_; }
    Store* operator->() { return store_.get(); }
    QString path() const { return path_; }
    QString dir() const { return dir_.path(); }

    // Drops and reopens the Store on the same file (a program restart).
    void reopen();

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<Store> store_;
};

} // namespace korvane::test

// A test main that isolates the process before the application object exists. The
// application class is QCoreApplication, as in QTEST_GUILESS_MAIN; widget tests use
// KORVANE_WIDGET_TEST_MAIN (support/widget_test_main.h).
#define KORVANE_TEST_MAIN_WITH(Application, TestClass)                                             \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        korvane::test::isolate_process();                                                          \
        Application app(argc, argv);                                                               \
        TestClass test_object;                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test_object, argc, argv);                                             \
    }
#define KORVANE_TEST_MAIN(TestClass) KORVANE_TEST_MAIN_WITH(QCoreApplication, TestClass)
