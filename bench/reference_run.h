// The reference client (reference_client.cpp) replaying exchanges on a paced
// simulator of its own, as the tool's figures are taken beside it.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_line.h"

struct ReferenceRun {
    ProcessResult end;                // the whole process, start and exit included
    std::vector<double> replyEndsMs;  // each exchange's end, from the client's start
    double wireSeconds = 0;           // every character of the run at its wire time
};

// Throws when the simulator or the client fails.
ReferenceRun RunReference(const std::string& client, const std::vector<LoggedExchange>& exchanges);

// Milliseconds per exchange from the end of exchange `first` to the end of
// the last (whole readings when `first` ends one).
double ReferenceSpanMs(const ReferenceRun& run, std::size_t first);
