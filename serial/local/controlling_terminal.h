// Whether a terminal is some process's controlling terminal: a user's shell
// or a login on a serial console. Such a line is a terminal, not a module.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

struct TerminalUser {
    pid_t pid = 0;
    std::string command;   // the process's name, as the kernel keeps it
};

// The first process found whose controlling terminal is device, from the
// kernel's process list under procRoot; none when no process has it.
std::optional<TerminalUser> FindControllingProcess(dev_t device,
                                                   const std::string& procRoot = "/proc");
