#include "bench/bench_child.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

ProcessResult RunMeasured(const std::vector<std::string>& argv, const Environment& environment, int stdoutFd) {
    ChildProcess child(argv, environment, ChildProcess::kDiscarded, stdoutFd);
    const ProcessResult result = child.Finish();
    if (result.exitCode != 0) {
        throw std::runtime_error(argv.at(0) + " " + (argv.size() > 1 ? argv[1] : "") + "... failed (exit code " +
                                 std::to_string(result.exitCode) + ")");
    }
    return result;
}

double ProcessorSecondsSoFar(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);   // utime, stime
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

long StatusKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    }
    return 0;
}

}  // namespace

long ContextSwitchesSoFar(pid_t pid) {
    long switches = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            for (const char* field : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
                if (line.rfind(field, 0) == 0) switches += std::stol(line.substr(std::strlen(field)));
            }
        }
    }
    return switches;
}

long ResidentKiB(pid_t pid) { return StatusKiB(pid, "VmRSS:"); }
long PeakResidentKiB(pid_t pid) { return StatusKiB(pid, "VmHWM:"); }
