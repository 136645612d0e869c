// hvx5170ctl: the module's functions from the command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "display/utf8_text.h"
#include "serial/port_path.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_help.h"
#include "tools/ctl/ctl_output.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_signals.h"
#include "tools/ctl/ctl_table.h"
#include "tools/ctl/ctl_view.h"

namespace {

using CommandFn = int (*)(Session&, const Invocation&);

struct Runner {
    std::string_view name;   // as in Commands()
    CommandFn run;
};

constexpr Runner kRunners[] = {
    {"ports", RunPorts}, {"catalogue", RunCatalogue}, {"get", RunGet},
    {"get64", RunGet64}, {"set", RunSet},             {"show", RunShow},
    {"store", RunStore}, {"upgrade", RunUpgrade},     {"monitor", RunMonitor},
    {"config", RunConfig},
};

CommandFn RunnerOf(std::string_view command) {
    for (const Runner& runner : kRunners) {
        if (runner.name == command) {
            return runner.run;
        }
    }
    return nullptr;
}

void PrintText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    FlushResults();
}

// --port, else HVX5170_PORT; none when neither names a port.
std::optional<std::string> PortGiven(const Invocation& invocation) {
    if (invocation.port) {
        return invocation.port;
    }
    if (const char* fromEnvironment = std::getenv("HVX5170_PORT");
        fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return std::string(fromEnvironment);
    }
    return std::nullopt;
}

// The command's exit status; a result that could not be written makes it 1.
int Run(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.error.empty()) {
        return UsageError(parsed.error, parsed.errorCommand);
    }
    const Invocation& invocation = parsed.invocation;
    if (invocation.version) {
        std::printf("hvx5170ctl %s\n", HVX_VERSION_TEXT);
        FlushResults();
        return kExitOk;
    }
    if (invocation.command.empty()) {
        if (invocation.help) {
            PrintText(GeneralHelp());
            return kExitOk;
        }
        return UsageError("no command given");
    }
    const CommandFn run = RunnerOf(invocation.command);
    if (FindCommand(invocation.command) == nullptr || run == nullptr) {
        return UsageError("unknown command \"" + invocation.command + "\"");
    }
    if (invocation.help) {
        PrintText(CommandHelp(invocation.command));
        return kExitOk;
    }
    std::optional<std::wstring> port;
    if (const auto given = PortGiven(invocation)) {
        port = FromUtf8(*given);
        if (!port) {
            return UsageError("the port name is not valid UTF-8");
        }
        // A typo in the name is a usage error, told before anything is opened.
        if (const auto fault = PortNameFault(*port)) {
            return UsageError("port \"" + ShownPortName(*port) + "\": " + *fault);
        }
    }
    HoldBackConnectionTexts(invocation.quiet);
    InstallSignalHandlers();
    Session session(std::move(port), invocation.command);
    return session.Finished(run(session, invocation));
}

}  // namespace

int main(int argc, char** argv) {
    ReserveStandardStreams();
    return FinishResults(Run(argc, argv));
}
