// The kernel's process list, walked once per question: which process has a
// terminal as its controlling terminal, which processes hold a file open.
// Plain directory calls relative to one open descriptor of the list, so that
// a walk costs about one open and one read per process.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// Calls visit for each process under procRoot, with a descriptor of procRoot
// (for openat) and the process's number as its directory names it, until
// visit returns true. False when procRoot could not be read.
bool ForEachProcess(const std::string& procRoot,
                    const std::function<bool(int rootFd, const char* pid)>& visit);

// The first line of procRoot/pid/name ("comm", "stat"), without its newline;
// empty when the process ended meanwhile.
std::string ProcessFileLine(int rootFd, const char* pid, const char* name);
