// The precompiled headers of the Qt Test executables without widgets.
#include "core.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
