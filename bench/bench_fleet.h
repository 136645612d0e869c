// A rack as the fleet benchmarks build it: paced simulators, every other one
// behind a ser2net of its own, reached alternately through its raw and its
// RFC 2217 accepter. Everything ends with the object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "tests/support/terminal_server.h"

// Real modules cost the host nothing, and a host UART hands received
// characters to its driver a receive-FIFO trigger level at a time (a 16550A:
// 8, as Linux sets it), not one by one: the rack's simulators hand their
// replies over so, unless a measurement asks for one character per write.
inline constexpr unsigned kUartFifoTrigger = 8;

struct BenchFleet {
    // simOptions are added to each simulator's paced, logging options.
    BenchFleet(int modules, unsigned fifoTrigger, const std::vector<std::string>& simOptions = {});

    // How module i is reached: "pty", "raw" or "rfc2217".
    static const char* Route(int i);

    std::vector<std::unique_ptr<ScratchDir>> dirs;   // one per module, its simulator's log inside
    std::vector<SimLog> logs;
    std::vector<std::unique_ptr<BenchSim>> sims;
    std::vector<std::unique_ptr<Ser2netProgram>> servers;
    std::vector<std::string> ports;                  // each module's port name, as a user gives it

    // What the rack's simulators and its ser2net servers have taken of the
    // host so far: processor time (s) and context switches.
    struct HostUse {
        double simSeconds = 0;
        double serverSeconds = 0;
        long simSwitches = 0;
        long serverSwitches = 0;
    };
    HostUse HostUseSoFar() const;
};
