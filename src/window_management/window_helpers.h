#pragma once

// The application-name helpers that both window managers, the practice window and the timer
// window use; they live with the default-application utilities, which share them.
#include "core/utils/app_names.h"
