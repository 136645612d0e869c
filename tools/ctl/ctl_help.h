// The texts of --help and COMMAND --help, made from the words of ctl_table.
#pragma once

#include <string>
#include <string_view>

// The overview: every option and command with an example.
std::string GeneralHelp();
// One command in full; empty for a name that is no command.
std::string CommandHelp(std::string_view name);
