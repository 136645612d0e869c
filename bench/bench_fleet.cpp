#include "bench/bench_fleet.h"

#include <string_view>

BenchFleet::BenchFleet(int modules, const std::vector<std::string>& simOptions) {
    for (int i = 0; i < modules; ++i) {
        dirs.push_back(std::make_unique<ScratchDir>("bench"));
        logs.emplace_back(*dirs.back() / "sim.log");
        std::vector<std::string> args = PacedSimLogging(logs.back());
        args.insert(args.end(), simOptions.begin(), simOptions.end());
        sims.push_back(std::make_unique<BenchSim>(args));
        const std::string_view route = Route(i);
        if (route == "pty") {
            ports.push_back(sims.back()->LinePath());
            continue;
        }
        servers.push_back(std::make_unique<Ser2netProgram>(dirs.back()->Path(), sims.back()->LinePath()));
        const std::wstring url = route == "raw" ? servers.back()->RawUrl() : servers.back()->TelnetUrl();
        ports.emplace_back(url.begin(), url.end());
    }
}

const char* BenchFleet::Route(int i) { return i % 2 == 0 ? "pty" : i % 4 == 1 ? "raw" : "rfc2217"; }
