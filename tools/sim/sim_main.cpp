// hvx5170-sim: a simulated HVX-5170B module on a pseudo-terminal.
#include <csignal>
#include <cstdio>

#include "tools/sim/sim_options.h"
#include "tools/sim/sim_pty_server.h"

int main(int argc, char** argv) {
    HvxSimProgramOptions options;
    std::string error;
    if (!HvxSimParseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "hvx5170-sim: %s\nTry 'hvx5170-sim --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(HvxSimUsage().c_str(), stdout);
        return 0;
    }
    // Taken through a signalfd by the server, so that a stop is never lost
    // between a check and a wait.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, nullptr);

    HvxSimModel model(options.model);
    if (const auto problem = model.LoadState()) {
        std::fprintf(stderr, "hvx5170-sim: %s\n", problem->c_str());
        return 1;
    }
    return HvxSimServe(model, options);
}
