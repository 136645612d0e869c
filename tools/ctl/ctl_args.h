// The command line: global options, the command and its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1,   // the line or the module reported a failure
    kExitUsage = 2,     // bad arguments; nothing was sent
};

// A decimal number or a "0x"-prefixed hexadecimal one, digits only: no sign,
// no blanks, nothing after the digits. None for anything else and for values
// past 64 bits.
std::optional<std::uint64_t> ParseNumber(std::string_view text);

struct CommandLine {
    std::optional<std::string> port;   // --port, as given
    std::string command;               // empty when none was given
    std::vector<std::string> args;     // after the command, in order
    bool help = false;                 // --help, alone or after the command
    bool version = false;              // --version
};

struct ParsedCommandLine {
    CommandLine line;
    std::string error;                 // non-empty: a usage error, named
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& argv);

// Monitor's own options.
struct MonitorOptions {
    std::uint32_t intervalMs = 1000;
    std::optional<std::uint64_t> count;   // none: until interrupted
    bool csv = false;
};

struct ParsedMonitorOptions {
    MonitorOptions options;
    std::string error;
};

ParsedMonitorOptions ParseMonitorOptions(const std::vector<std::string>& args);
