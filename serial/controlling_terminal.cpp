#include "serial/controlling_terminal.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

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
    *command = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long long parent = 0, group = 0, session = 0;
    return static_cast<bool>(rest >> state >> parent >> group >> session >> *ttyNumber);
}

}  // namespace

std::optional<TerminalUser> FindControllingProcess(dev_t device, const std::string& procRoot) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) {
                return std::isdigit(c) != 0;
            })) {
            continue;
        }
        std::ifstream stat(it->path() / "stat");
        std::string line;
        std::string command;
        unsigned long long ttyNumber = 0;
        // A process that ended meanwhile has no stat left to read.
        if (!std::getline(stat, line) || !ParseStat(line, &command, &ttyNumber)) continue;
        if (ttyNumber != 0 && DecodeTtyNumber(ttyNumber) == device) {
            return TerminalUser{static_cast<pid_t>(std::stol(name)), command};
        }
    }
    return std::nullopt;
}
