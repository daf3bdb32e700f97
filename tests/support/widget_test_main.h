#pragma once

#include "support/test_environment.h"

#include <QApplication>

// The test main of tests that create widgets.
#define KORVANE_WIDGET_TEST_MAIN(TestClass) KORVANE_TEST_MAIN_WITH(QApplication, TestClass)
