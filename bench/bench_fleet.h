// A rack as the fleet benchmarks build it: paced simulators, every other one
// behind a ser2net of its own, reached alternately through its raw and its
// RFC 2217 accepter. Everything ends with the object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "tests/support/terminal_server.h"

struct BenchFleet {
    // simOptions are added to each simulator's paced, logging options.
    BenchFleet(int modules, const std::vector<std::string>& simOptions = {});

    // How module i is reached: "pty", "raw" or "rfc2217".
    static const char* Route(int i);

    std::vector<std::unique_ptr<ScratchDir>> dirs;   // one per module, its simulator's log inside
    std::vector<SimLog> logs;
    std::vector<std::unique_ptr<BenchSim>> sims;
    std::vector<std::unique_ptr<Ser2netProgram>> servers;
    std::vector<std::string> ports;                  // each module's port name, as a user gives it
};
