#include "bench/reference_run.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

ReferenceRun RunReference(const std::string& client, const std::vector<LoggedExchange>& exchanges) {
    if (client.empty()) throw std::runtime_error("the reference client is not built");
    if (exchanges.empty()) throw std::runtime_error("no exchanges to replay");
    ScratchDir scratch("bench");
    const std::string list = (scratch / "exchanges").string();
    {
        std::ofstream out(list);
        for (const LoggedExchange& exchange : exchanges) {
            char hex[3];
            for (std::uint8_t byte : exchange.request) {
                std::snprintf(hex, sizeof hex, "%02X", byte);
                out << hex;
            }
            out << ' ' << exchange.replyLength << '\n';
        }
    }
    const SimLog log(scratch / "sim.log");
    BenchSim sim(PacedSimLogging(log));
    const bool simFifo = sched_getscheduler(sim.Pid()) == SCHED_FIFO;
    const std::string ends = (scratch / "ends").string();
    const int out = open(ends.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw std::runtime_error("cannot write " + ends);
    ReferenceRun run;
    try {
        run.end = RunMeasured({client, sim.LinePath(), list}, {}, out);
    } catch (...) {
        close(out);
        throw;
    }
    close(out);
    sim.Stop();   // its log complete, the pacing line with it
    std::ifstream in(ends);
    std::string word;
    if (!(in >> word >> run.sliceUs) || word != "slice-ns") throw std::runtime_error("the reference client said no slice");
    run.sliceUs /= 1000.0;
    if (!(in >> word >> run.firstRequestMs) || word != "first-request-us") {
        throw std::runtime_error("the reference client said not when it began");
    }
    run.firstRequestMs /= 1000.0;
    for (double us = 0; in >> us;) run.replyEndsMs.push_back(us / 1000.0);
    if (run.replyEndsMs.size() != exchanges.size()) throw std::runtime_error("the reference client stopped short");
    run.wireSeconds = WireSeconds(log);
    run.pacing = PacingInSimLog(log);
    run.simFifo = simFifo;
    return run;
}

SimPacing PacingInSimLog(const SimLog& log) {
    // "    12.345 pacing: replies 400 writes 7600 last-character-late-us min 0.4 median 8.0 p90 15.0 p99 120.0 max 900.0"
    std::istringstream lines(log.Text());
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(" pacing: ");
        if (at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 9));
        std::string replies, writes, late, min, median, p90, p99, max;
        double writeCount = 0, ignored = 0;
        SimPacing pacing;
        if (words >> replies >> pacing.replies >> writes >> writeCount >> late >> min >> ignored >> median >>
                pacing.lateMedianUs >> p90 >> ignored >> p99 >> pacing.lateP99Us >> max >> pacing.lateMaxUs &&
            pacing.replies > 0) {
            pacing.writesPerReply = writeCount / pacing.replies;
            return pacing;
        }
    }
    throw std::runtime_error("the simulator's log has no pacing line");
}

double ReferenceSpanMs(const ReferenceRun& run, std::size_t first) {
    const std::size_t last = run.replyEndsMs.size() - 1;
    if (first >= last) throw std::runtime_error("too few exchanges for a span");
    return (run.replyEndsMs[last] - run.replyEndsMs[first]) / static_cast<double>(last - first);
}

std::vector<double> ReferenceExchangeMs(const ReferenceRun& run, std::size_t first) {
    std::vector<double> each;
    for (std::size_t i = first + 1; i < run.replyEndsMs.size(); ++i) each.push_back(run.replyEndsMs[i] - run.replyEndsMs[i - 1]);
    return each;
}
