// The words of hvx5170ctl: every command and option with its one-line
// description, and the longer texts. --help, COMMAND --help, the parser, the
// man page and the shell completion all take them from here. Elsewhere a
// command or option is named only where it is acted on (main.cpp's runners,
// Invocation::Has("csv")), never listed or described. Plain data without Qt,
// so that a build-time generator can link it alone (library hvx_ctl_table).
//
// Adding an option to a command: add a row to Options() (if the name is new)
// and its long name to the command's `options` in Commands(); the command then
// reads it with Invocation::Has("name") or Invocation::Value("name").
#pragma once

#include <string_view>
#include <vector>

struct OptionSpec {
    std::string_view name;          // long name without "--"
    char shortName = 0;             // 'p' for -p; 0 for none
    std::string_view valueName;     // "PORT"; empty for an option without a value
    std::string_view description;   // one line
};

struct CommandSpec {
    std::string_view name;
    std::string_view synopsis;                 // what follows the name: "CAT SET"
    std::string_view summary;                  // one line, for the overview
    std::string_view example;                  // one command line, for the overview
    std::vector<std::string_view> options;     // the command's own options, by long name
    std::string_view description;              // COMMAND --help after the usage line
};

// The texts of the program as a whole; each is whole paragraphs.
struct ProgramWords {
    std::string_view name;          // "hvx5170ctl"
    std::string_view summary;       // one line
    std::string_view description;   // what the tool does
    std::string_view portRule;      // how the port is chosen
    std::string_view numbers;       // how numbers are written
    std::string_view output;        // stdout and stderr
    std::string_view exitStatus;
    std::string_view environment;
    std::string_view files;
    std::string_view examples;
};

const ProgramWords& Program();
// The options every command takes (--port, --quiet, --help, --version).
const std::vector<OptionSpec>& GlobalOptions();
// The commands' own options; a name means the same wherever it is used.
const std::vector<OptionSpec>& CommandOptions();
const std::vector<CommandSpec>& Commands();

// Nullptr for an unknown name.
const CommandSpec* FindCommand(std::string_view name);
const OptionSpec* FindOption(std::string_view name);
