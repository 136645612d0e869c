// The application side of a line to the simulator: the port opened through
// the serial link as the programs open it.
#pragma once

#include <string>

#include "session/hvx_app_core.h"

// Opens name, retrying while it is missing (the simulator's line is away for
// a moment after a hang-up). A line that never comes back shows as a CTest
// time-out.
void OpenWhenPresent(Hvx5170UtilAppCore& app, const std::wstring& name);
