// hvx5170ctl and hvx5170-sim as real processes for the command-line tool's
// tests: the simulator on its pseudo-terminal, the tool against it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/programs.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_log.h"

// hvx5170ctl with the given arguments. Every run has a profile directory of
// its own (XDG_CONFIG_HOME) and short reboot waits.
ProcessResult RunCtl(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                     const Environment& extra = {});
std::vector<std::string> CtlCommand(const std::vector<std::string>& args);
Environment CtlEnvironment(const std::filesystem::path& configHome);

// hvx5170-sim --steady with a link and a log in dir, plus options.
class Simulator {
public:
    static constexpr int kRebootMs = 200;

    explicit Simulator(const std::filesystem::path& dir, const std::vector<std::string>& options = {})
        : m_sim(dir, options, kRebootMs) {}

    std::string Link() const { return m_sim.Link(); }
    std::string Log() const { return m_sim.Log().Text(); }
    // The logged lines of the requests ('>') or replies ('<'), in order.
    std::vector<LoggedFrame> Frames(char direction) const;
    // The request lines of the log.
    std::vector<std::string> Requests() const;

private:
    LinkedSim m_sim;
};

std::vector<std::string> SplitLines(const std::string& text);
std::vector<std::string> Split(const std::string& line, char separator);
