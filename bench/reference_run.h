// The reference client (reference_client.cpp) replaying exchanges on a paced
// simulator of its own, as the tool's figures are taken beside it.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_line.h"

// How late a paced simulator handed each reply's last character over, against
// the time the line allows it (the closing "pacing:" line of its --log).
struct SimPacing {
    double replies = 0;
    double writesPerReply = 0;
    double lateMedianUs = 0;
    double lateP99Us = 0;
    double lateMaxUs = 0;
};
// Throws when the log has no such line (the simulator was not stopped, or not paced).
SimPacing PacingInSimLog(const SimLog& log);

struct ReferenceRun {
    ProcessResult end;                // the whole process, start and exit included
    std::vector<double> replyEndsMs;  // each exchange's end, from the client's start
    double firstRequestMs = 0;        // when it wrote its first request, from its start
    double wireSeconds = 0;           // every character of the run at its wire time
    SimPacing pacing;                 // its simulator's
    bool simFifo = false;             // its simulator ran under SCHED_FIFO
    double sliceUs = 0;               // the client's time slice while it ran, as the kernel reported it
};

// Throws when the simulator or the client fails.
ReferenceRun RunReference(const std::string& client, const std::vector<LoggedExchange>& exchanges);

// Milliseconds per exchange from the end of exchange `first` to the end of
// the last (whole readings when `first` ends one).
double ReferenceSpanMs(const ReferenceRun& run, std::size_t first);
// Each exchange's own time (ms): its end less the end of the one before,
// from exchange first + 1 on.
std::vector<double> ReferenceExchangeMs(const ReferenceRun& run, std::size_t first);
