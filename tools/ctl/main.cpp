// hvx5170ctl: the module's functions from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_help.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_text.h"

namespace {

using CommandFn = int (*)(Session&, const Arguments&);

struct CommandEntry {
    const char* name;
    CommandFn run;
};

constexpr CommandEntry kCommandTable[] = {
    {"ports", RunPorts},     {"catalogue", RunCatalogue}, {"get", RunGet},
    {"get64", RunGet64},     {"set", RunSet},             {"show", RunShow},
    {"store", RunStore},     {"upgrade", RunUpgrade},     {"monitor", RunMonitor},
};

void PrintText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.error.empty()) {
        return UsageError(parsed.error);
    }
    const CommandLine& line = parsed.line;
    if (line.version) {
        std::printf("hvx5170ctl %s\n", HVX_VERSION_TEXT);
        return kExitOk;
    }
    if (line.command.empty()) {
        if (line.help) {
            PrintText(GeneralHelp());
            return kExitOk;
        }
        return UsageError("no command given");
    }
    const CommandEntry* entry = nullptr;
    for (const CommandEntry& candidate : kCommandTable) {
        if (line.command == candidate.name) {
            entry = &candidate;
        }
    }
    if (entry == nullptr) {
        return UsageError("unknown command \"" + line.command + "\"");
    }
    if (line.help) {
        PrintText(CommandHelp(line.command));
        return kExitOk;
    }
    std::optional<std::wstring> port;
    if (line.port) {
        port = FromUtf8(*line.port);
        if (!port) {
            return UsageError("the port name is not valid UTF-8");
        }
    }
    Session session(std::move(port));
    return entry->run(session, line.args);
}
