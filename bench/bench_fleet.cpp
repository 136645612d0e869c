/*
 * Builds a rack of simulators, each with a scratch directory and log of its own, and collects the
 * port names under which programs reach them. Every second simulator gets a ser2net server on its
 * pty, whose URL takes the pty's place. Members are destroyed in reverse order of declaration, so
 * servers go before their simulators and the directories last.
 */
#include "bench/bench_fleet.h"

#include <string_view>

BenchFleet::BenchFleet(int modules, unsigned fifoTrigger, const std::vector<std::string>& simOptions) {
    for (int i = 0; i < modules; ++i) {
        dirs.push_back(std::make_unique<ScratchDir>("bench"));
        logs.emplace_back(*dirs.back() / "sim.log");
        std::vector<std::string> args = PacedSimLogging(logs.back());
        args.insert(args.end(), {"--fifo-trigger", std::to_string(fifoTrigger)});
        args.insert(args.end(), simOptions.begin(), simOptions.end());
        sims.push_back(std::make_unique<BenchSim>(args));
        const std::string_view route = Route(i);
        if (route == "pty") {
            ports.push_back(sims.back()->LinePath());
            // Servers exist for odd i alone, so module i has servers[i / 2]: module 3 has
            // servers[1].
            continue;
        }
        servers.push_back(std::make_unique<Ser2netProgram>(dirs.back()->Path(), sims.back()->LinePath()));
        const std::wstring url = route == "raw" ? servers.back()->RawUrl() : servers.back()->TelnetUrl();
        ports.emplace_back(url.begin(), url.end());
    }
}

const char* BenchFleet::Route(int i) { return i % 2 == 0 ? "pty" : i % 4 == 1 ? "raw" : "rfc2217"; }

BenchFleet::HostUse BenchFleet::HostUseSoFar() const {
    HostUse use;
    for (const auto& sim : sims) {
        use.simSeconds += ProcessorSecondsSoFar(sim->Pid());
        use.simSwitches += ContextSwitchesSoFar(sim->Pid());
    }
    for (const auto& server : servers) {
        use.serverSeconds += ProcessorSecondsSoFar(server->Pid());
        use.serverSwitches += ContextSwitchesSoFar(server->Pid());
    }
    return use;
}
