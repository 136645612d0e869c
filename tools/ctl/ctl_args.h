// The command line: the options (anywhere on the line), the command and its
// operands. The names come from ctl_table; CLI11 reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1,   // the line or the module reported a failure
    kExitUsage = 2,     // bad arguments; nothing was sent
    kExitDiffers = 3,   // config diff: the module differs from the file
};

// A decimal number or a "0x"-prefixed hexadecimal one, digits only: no sign,
// no blanks, nothing after the digits. None for anything else and for values
// past 64 bits.
std::optional<std::uint64_t> ParseNumber(std::string_view text);

// What one command line asks for.
struct Invocation {
    std::string command;               // empty when none was given
    std::vector<std::string> args;     // the command's operands, in order
    std::optional<std::string> port;   // --port, as given (the last one)
    bool help = false;
    bool version = false;
    bool quiet = false;

    // Whether the command's option was given.
    bool Has(std::string_view option) const;
    // The value it was given last; none when it was not given.
    std::optional<std::string> Value(std::string_view option) const;

    // Each command option given, by long name, with its values in order (one
    // empty text per use of an option without a value).
    std::map<std::string, std::vector<std::string>, std::less<>> options;
};

struct ParsedCommandLine {
    Invocation invocation;
    std::string error;                 // non-empty: a usage error, named
    std::string errorCommand;          // the command whose --help to point to
};

// argv as main() has it, the program's name first.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& argv);

// Monitor's own options.
struct MonitorOptions {
    std::uint32_t intervalMs = 1000;
    std::optional<std::uint64_t> count;   // none: until interrupted
    bool csv = false;
    bool live = false;
};

struct ParsedMonitorOptions {
    MonitorOptions options;
    std::string error;
};

ParsedMonitorOptions ParseMonitorOptions(const Invocation& invocation);
