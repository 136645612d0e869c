#include "serial/local/controlling_terminal.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Fields of a "stat" line, counted after the command in parentheses (which
// may itself hold spaces and ')'): 1 the state, 2 the parent, 3 the group,
// 4 the session, 5 the tty, 6 its foreground group, 7 the kernel's flags.
constexpr int kTtyField = 5;
constexpr int kFlagsField = 7;
constexpr unsigned long long kKernelThreadFlag = 0x00200000;   // PF_KTHREAD

bool StatNumber(const std::string& line, int index, unsigned long long* value) {
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    const char* field = line.c_str() + close + 1;
    for (int skipped = 0; skipped < index - 1; ++skipped) {
        field = std::strchr(field + 1, ' ');
        if (field == nullptr) return false;
    }
    char* end = nullptr;
    errno = 0;
    *value = std::strtoull(field, &end, 10);
    return end != field && errno == 0;
}

// The command between the parentheses; false for a line that has none.
bool StatCommand(const std::string& line, std::string* command) {
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    *command = line.substr(open + 1, close - open - 1);
    return true;
}

// The kernel's own threads, the children of kthreadd: most of a server's
// process list, and none of them has a terminal. The programs the kernel
// starts itself, user-mode helpers, are reparented there too; they run
// without one. kthreadd is process 2 where that is a kernel thread: in a
// container's process list 2 is a program like any other. Sorted; empty
// where the kernel keeps no list of children.
std::vector<long> KernelThreads(const std::string& procRoot) {
    std::vector<long> threads;
    const std::string kthreadd = procRoot + "/2";
    unsigned long long flags = 0;
    if (!StatNumber(ProcessFileLine(AT_FDCWD, kthreadd.c_str(), "stat"), kFlagsField, &flags) ||
        (flags & kKernelThreadFlag) == 0) {
        return threads;
    }
    // Read whole: a big machine's list runs to thousands of characters.
    FILE* in = std::fopen((kthreadd + "/task/2/children").c_str(), "re");
    if (in == nullptr) return threads;
    for (long pid = 0; std::fscanf(in, "%ld", &pid) == 1;) threads.push_back(pid);
    std::fclose(in);
    std::sort(threads.begin(), threads.end());
    return threads;
}

}  // namespace

std::optional<TerminalUser> FindControllingProcess(dev_t device, const std::string& procRoot) {
    std::optional<TerminalUser> found;
    const std::vector<long> kernelThreads = KernelThreads(procRoot);
    ForEachProcess(procRoot, [&](int rootFd, const char* pid) {
        if (std::binary_search(kernelThreads.begin(), kernelThreads.end(), std::atol(pid))) return false;
        // A process that ended meanwhile has no stat left to read.
        const std::string stat = ProcessFileLine(rootFd, pid, "stat");
        unsigned long long ttyNumber = 0;
        std::string command;
        if (!StatNumber(stat, kTtyField, &ttyNumber) || ttyNumber == 0 ||
            DecodeTtyNumber(ttyNumber) != device || !StatCommand(stat, &command)) {
            return false;
        }
        found = TerminalUser{static_cast<pid_t>(std::atol(pid)), command};
        return true;
    });
    return found;
}
