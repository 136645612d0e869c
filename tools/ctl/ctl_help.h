// The texts of --help and COMMAND --help.
#pragma once

#include <string_view>

// The overview: every command with an example.
std::string_view GeneralHelp();
// One command in full; empty for a name that is no command.
std::string_view CommandHelp(std::string_view command);
