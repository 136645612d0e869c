#include "bench/reference_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

ReferenceRun RunReference(const std::string& simProgram, const std::string& client,
                          const std::vector<LoggedExchange>& exchanges) {
    if (client.empty()) throw std::runtime_error("the reference client is not built");
    if (exchanges.empty()) throw std::runtime_error("no exchanges to replay");
    ScratchDir scratch;
    const std::string list = scratch.Path() + "/exchanges";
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
    const std::string log = scratch.Path() + "/sim.log";
    SimProcess sim(simProgram, PacedSimLogging(log));
    if (sim.Path().empty()) throw std::runtime_error("hvx5170-sim did not start");
    const std::string ends = scratch.Path() + "/ends";
    const int out = open(ends.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const auto started = BenchClock::now();
    const pid_t pid = SpawnProgram(client, {sim.Path(), list}, {}, out, -1);
    close(out);
    ReferenceRun run;
    run.end = WaitChild(pid, started);
    if (!WIFEXITED(run.end.status) || WEXITSTATUS(run.end.status) != 0)
        throw std::runtime_error("the reference client failed");
    std::ifstream in(ends);
    for (double us = 0; in >> us;) run.replyEndsMs.push_back(us / 1000.0);
    if (run.replyEndsMs.size() != exchanges.size()) throw std::runtime_error("the reference client stopped short");
    run.wireSeconds = static_cast<double>(CharactersInSimLog(log)) * kCharSeconds;
    return run;
}

double ReferenceSpanMs(const ReferenceRun& run, std::size_t first) {
    const std::size_t last = run.replyEndsMs.size() - 1;
    if (first >= last) throw std::runtime_error("too few exchanges for a span");
    return (run.replyEndsMs[last] - run.replyEndsMs[first]) / static_cast<double>(last - first);
}
