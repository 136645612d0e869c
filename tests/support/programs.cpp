#include "tests/support/programs.h"

#include <stdexcept>

std::string SimulatorPath() { return HVX_SIM_PROGRAM; }
std::string CtlPath() { return HVX_CTL_PROGRAM; }

namespace {

std::vector<std::string> SimCommand(const std::vector<std::string>& args, const std::vector<std::string>& prefix) {
    std::vector<std::string> argv = prefix;
    argv.push_back(SimulatorPath());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args, int stderrFd, const std::vector<std::string>& prefix,
                       int fifoPriority)
    : m_child(SimCommand(args, prefix), {}, stderrFd, ChildProcess::kPipe, fifoPriority) {
    // A slow start on a loaded machine is still a start; a minute is a hang.
    const std::optional<std::string> path = m_child.ReadLine(std::chrono::minutes(1));
    if (!path || path->empty()) {
        const int code = Stop();
        throw std::runtime_error(SimulatorPath() + " printed no line path (exit code " + std::to_string(code) + ")");
    }
    m_linePath = *path;
}

SimProcess::~SimProcess() { Stop(); }

int SimProcess::Stop(int signalNumber) {
    if (!m_exitCode) m_exitCode = m_child.Stop(signalNumber).exitCode;
    return *m_exitCode;
}

int SimProcess::Wait() {
    if (!m_exitCode) m_exitCode = m_child.Finish().exitCode;
    return *m_exitCode;
}

namespace {

std::vector<std::string> LinkedArgs(const std::filesystem::path& link, const std::filesystem::path& log,
                                    int rebootMs, const std::vector<std::string>& options) {
    std::vector<std::string> args{"--steady", "--reboot-ms", std::to_string(rebootMs),
                                  "--link",   link.string(), "--log", log.string()};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

}  // namespace

LinkedSim::LinkedSim(const std::filesystem::path& dir, const std::vector<std::string>& options, int rebootMs,
                     int stderrFd, const std::vector<std::string>& prefix)
    : m_link(dir / "line"), m_log(dir / "sim.log"),
      m_process(LinkedArgs(m_link, m_log.Path(), rebootMs, options), stderrFd, prefix) {}

ProcessResult RunSimulator(const std::vector<std::string>& args) { return RunToEnd(SimCommand(args, {})); }
