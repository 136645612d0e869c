// Command line of hvx5170-sim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sim/sim_model.h"

struct HvxSimProgramOptions {
    HvxSimOptions model;
    std::string link;            // symbolic link kept pointing at the slave side
    std::string log;             // one line per request and reply
    std::uint32_t baud = 0;      // 0: no pacing
    // Paced replies reach the reader this many characters at a time, as a
    // host UART's receive FIFO hands them to its driver at its trigger level.
    std::uint32_t fifoTrigger = 1;
    bool help = false;
};

// Fills `options` from argv; on a usage error returns false with `error` set.
bool HvxSimParseArguments(int argc, char** argv, HvxSimProgramOptions& options, std::string& error);

// The text that --help prints.
std::string HvxSimUsage();
