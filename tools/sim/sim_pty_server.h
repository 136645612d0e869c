// Serves a simulated module on a pseudo-terminal until a stop signal.
#pragma once

#include "tools/sim/sim_options.h"

// Runs the program; returns its exit status. SIGINT and SIGTERM must be
// blocked in the calling thread (they are taken through a signalfd).
int HvxSimServe(HvxSimModel& model, const HvxSimProgramOptions& options);
