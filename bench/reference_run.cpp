#include "bench/reference_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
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
    std::ifstream in(ends);
    for (double us = 0; in >> us;) run.replyEndsMs.push_back(us / 1000.0);
    if (run.replyEndsMs.size() != exchanges.size()) throw std::runtime_error("the reference client stopped short");
    run.wireSeconds = WireSeconds(log);
    return run;
}

double ReferenceSpanMs(const ReferenceRun& run, std::size_t first) {
    const std::size_t last = run.replyEndsMs.size() - 1;
    if (first >= last) throw std::runtime_error("too few exchanges for a span");
    return (run.replyEndsMs[last] - run.replyEndsMs[first]) / static_cast<double>(last - first);
}
