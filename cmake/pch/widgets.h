// The precompiled headers of the targets with widgets.
#include "core.h"

#include <QtGui>
#include <QtWidgets>
