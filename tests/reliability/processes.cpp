#include "tests/reliability/processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace {

int OpenErrors(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string());
    return fd;
}

std::vector<std::string> CtlCommand(const std::vector<std::string>& args, const std::vector<std::string>& runAs) {
    std::vector<std::string> argv = runAs;
    argv.push_back(CtlPath());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

Environment CtlEnvironment(const std::filesystem::path& configHome) {
    return {{"XDG_CONFIG_HOME", configHome.string()}, {"HVX5170CTL_TEST_REBOOT_WAIT_MS", "400"}};
}

}  // namespace

SimProgram::SimProgram(const std::filesystem::path& dir, const std::vector<std::string>& options,
                       const std::vector<std::string>& runAs)
    : m_err(dir / "sim.err") {
    const int errors = OpenErrors(m_err);
    try {
        m_sim = std::make_unique<LinkedSim>(dir, options, kRebootMs, errors, runAs);
    } catch (...) {
        close(errors);
        throw;
    }
    close(errors);
}

std::vector<std::string> SimProgram::Requests() const {
    std::vector<std::string> frames;
    for (const LoggedFrame& frame : m_sim->Log().Requests()) frames.push_back(frame.text);
    return frames;
}

ProcessResult RunCtl(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                     const std::vector<std::string>& runAs) {
    return RunToEnd(CtlCommand(args, runAs), CtlEnvironment(configHome));
}

CtlProgram::CtlProgram(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                       const std::vector<std::string>& runAs, bool withErrors)
    : m_child(CtlCommand(args, runAs), CtlEnvironment(configHome),
              withErrors ? ChildProcess::kToOutput : STDERR_FILENO) {}

bool CtlProgram::WaitForLineWith(const std::string& text) {
    for (;;) {
        const std::optional<std::string> line = m_child.ReadLine();
        if (!line) return false;
        if (line->find(text) != std::string::npos) return true;
    }
}

std::optional<std::vector<std::string>> UnprivilegedPrefix() {
    if (geteuid() != 0) return std::vector<std::string>{};
    const std::vector<std::string> prefix{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                          "--clear-groups", "--"};
    if (access(prefix[0].c_str(), X_OK) != 0) return std::nullopt;
    std::vector<std::string> probe = prefix;
    probe.push_back("/bin/true");
    if (RunToEnd(probe).exitCode != 0) return std::nullopt;
    return prefix;
}
