#include "serial/local/controlling_terminal.h"

#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "serial/local/process_list.h"

namespace {

// The kernel writes a process's tty as its own 32-bit encoding of the
// device number: minor bits 0-7, major bits 8-19, the rest of the minor above.
dev_t DecodeTtyNumber(unsigned long long ttyNumber) {
    const unsigned int majorNumber = static_cast<unsigned int>((ttyNumber >> 8) & 0xFFF);
    const unsigned int minorNumber =
        static_cast<unsigned int>((ttyNumber & 0xFF) | ((ttyNumber >> 12) & 0xFFF00));
    return makedev(majorNumber, minorNumber);
}

// From a "stat" line: the command between the parentheses, and the tty, the
// fifth field after them. The command may itself hold spaces and ')'.
bool ParseStat(const std::string& line, std::string* command, unsigned long long* ttyNumber) {
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    // After the command: state, parent, group, session, tty.
    const char* field = line.c_str() + close + 1;
    for (int skipped = 0; skipped < 4; ++skipped) {
        field = std::strchr(field + 1, ' ');
        if (field == nullptr) return false;
    }
    char* end = nullptr;
    errno = 0;
    *ttyNumber = std::strtoull(field, &end, 10);
    if (end == field || errno != 0) return false;
    *command = line.substr(open + 1, close - open - 1);
    return true;
}

}  // namespace

std::optional<TerminalUser> FindControllingProcess(dev_t device, const std::string& procRoot) {
    std::optional<TerminalUser> found;
    ForEachProcess(procRoot, [&](int rootFd, const char* pid) {
        std::string command;
        unsigned long long ttyNumber = 0;
        // A process that ended meanwhile has no stat left to read.
        if (!ParseStat(ProcessFileLine(rootFd, pid, "stat"), &command, &ttyNumber)) return false;
        if (ttyNumber == 0 || DecodeTtyNumber(ttyNumber) != device) return false;
        found = TerminalUser{static_cast<pid_t>(std::atol(pid)), command};
        return true;
    });
    return found;
}
