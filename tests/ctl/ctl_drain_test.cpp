// The last request reaches the wire: every byte written to the port has left
// it before the line's settings change or the port closes, on a normal end
// and when a signal ends the tool. Shown with strace on the real tool and the
// simulator's pseudo-terminal, where the kernel's drain is one system call
// that the trace shows in its place.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "tests/ctl/ctl_fixture.h"

namespace {

// strace needs ptrace, which some containers do not grant.
bool StraceTraces() {
    ChildProcess probe({"/usr/bin/strace", "-qq", "-o", "/dev/null", "true"}, {});
    return probe.Finish().exitCode == 0;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The settings an ioctl line of `strace -v` shows, without the control
// characters (VMIN and the like), which concern reading alone; empty for a
// call that shows none.
std::string LineModes(const std::string& line) {
    const std::size_t open = line.find('{');
    const std::size_t close = line.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    std::string modes = line.substr(open, close - open + 1);
    const std::size_t cc = modes.find("c_cc=[");
    if (cc == std::string::npos) return modes;
    int depth = 0;
    for (std::size_t i = cc + 5; i < modes.size(); ++i) {
        if (modes[i] == '[') ++depth;
        if (modes[i] == ']' && --depth == 0) return modes.erase(cc, i + 1 - cc);
    }
    return modes;
}

// Walks the trace of the port's descriptor: a write leaves output pending
// until a call that drains (tcdrain, or a settings change that drains
// first); a settings change that does not drain, or the close, must find
// nothing pending, unless it changes only what concerns reading (the
// control characters: a receive's VMIN). Returns what went wrong, empty when
// nothing did.
std::string CheckDrains(const std::string& trace, const std::string& portPath) {
    const std::regex opened("openat\\(AT_FDCWD, \"" + portPath + "\", [^)]*\\) = (\\d+)");
    std::smatch match;
    if (!std::regex_search(trace, match, opened)) return "the port was never opened";
    const std::string fd = match[1];
    const std::regex call("(write|ioctl|close)\\(" + fd + "(?:, (\\w+)(?:, (\\d+))?)?");
    bool pending = false;
    int writes = 0;
    std::string modes;   // as the line's settings were last read or set
    std::istringstream lines(trace.substr(static_cast<std::size_t>(match.position(0) + match.length(0))));
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;
        const std::string name = m[1];
        const std::string request = m[2];
        if (name == "write") {
            pending = true;
            ++writes;
        } else if (name == "close") {
            if (pending) return "closed with output pending: " + line;
            return writes > 0 ? "" : "nothing was written to the port";
        } else if (request == "TCSBRK" && m[3] == "1") {
            pending = false;
        } else if (request == "TCSETSW" || request == "TCSETSW2") {
            pending = false;
            modes = LineModes(line);
        } else if (request.starts_with("TCSETS")) {
            if (pending && LineModes(line) != modes) return "settings changed with output pending: " + line;
            modes = LineModes(line);
        } else if (request.starts_with("TCGETS")) {
            modes = LineModes(line);
        }
    }
    return "the port was never closed";
}

TEST_F(CtlTest, OutputDrainsBeforeTheLineChangesOrCloses) {
    if (!StraceTraces()) GTEST_SKIP() << "strace cannot trace on this machine";
    struct Case {
        const char* label;
        std::vector<std::string> args;
        int signal;   // 0: the command ends by itself
    };
    const Case cases[] = {
        {"GetEndsByItself", {"get", "1", "5"}, 0},
        // The Reboot frame is the last thing written before the close.
        {"Reboot", {"set", "0x03", "5", "1"}, 0},
        // The tool's own handler ends the command.
        {"MonitorTerminated", {"monitor", "--interval", "60000"}, SIGTERM},
        // The port's release handler, for a signal the tool leaves alone.
        {"MonitorQuit", {"monitor", "--interval", "60000"}, SIGQUIT},
    };
    int n = 0;
    for (const Case& c : cases) {
        Simulator sim(Dir());
        const auto trace = Dir() / ("trace-" + std::to_string(n++));
        const auto pidFile = Dir() / "ctl.pid";
        std::filesystem::remove(pidFile);
        std::string command = "echo $$ > '" + pidFile.string() + "'; exec";
        for (const std::string& word : CtlCommand({"--port", sim.Link()})) command += " '" + word + "'";
        for (const std::string& word : c.args) command += " '" + word + "'";
        ChildProcess process({"/usr/bin/strace", "-f", "-qq", "-v", "-o", trace.string(), "-e",
                              "trace=openat,write,ioctl,close", "/bin/sh", "-c", command},
                             CtlEnvironment(ConfigHome()));
        if (c.signal != 0) {
            // The first reading is out (a line that starts with its time, after
            // the header): the port is open and has been written to.
            std::optional<std::string> line;
            do {
                line = process.ReadLine();
                ASSERT_TRUE(line && !line->empty()) << c.label;
            } while ((*line)[0] < '0' || (*line)[0] > '9');
            const pid_t ctl = std::stoi(ReadFile(pidFile));
            ASSERT_EQ(kill(ctl, c.signal), 0) << c.label;
        }
        process.Finish();
        const std::string traced = ReadFile(trace);
        EXPECT_EQ(CheckDrains(traced, sim.Link()), "") << c.label;
    }
}

}  // namespace
