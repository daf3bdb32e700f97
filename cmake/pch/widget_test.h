// The precompiled headers of the Qt Test executables with widgets.
#include "widgets.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
