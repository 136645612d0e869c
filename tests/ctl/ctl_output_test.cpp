// Results that cannot be written fail the command, as the GNU tools have it:
// a full disk, a closed stdout. monitor stops instead of reading on for
// nobody; a reader that has what it wanted ("| head") ends it quietly.
#include <fcntl.h>
#include <unistd.h>

#include "tests/ctl/ctl_fixture.h"

namespace {

using Args = std::vector<std::string>;

struct Target {
    const char* name;
    const char* path;     // opened for stdout; nullptr: stdout closed
    const char* reason;   // as strerror says it
};

const Target kTargets[] = {
    {"full disk", "/dev/full", "No space left on device"},
    {"closed stdout", nullptr, "Bad file descriptor"},
};

struct Command {
    const char* name;
    Args args;
};

// Every command that prints results, and monitor without --count: it must
// end by itself.
const Command kCommands[] = {
    {"catalogue", {"catalogue"}},
    {"catalogue as JSON", {"catalogue", "--json"}},
    {"ports as JSON", {"ports", "--json"}},
    {"get", {"get", "1", "5"}},
    {"get as JSON", {"get", "1", "5", "--json"}},
    {"show", {"show", "device"}},
    {"show as JSON", {"show", "device", "--json"}},
    {"monitor until stopped", {"monitor", "--interval", "10"}},
    {"monitor rows", {"monitor", "--csv", "--interval", "10"}},
    {"help", {"--help"}},
    {"version", {"--version"}},
};

TEST_F(CtlTest, AResultThatCannotBeWrittenFailsTheCommand) {
    Simulator sim(Dir());
    for (const Target& target : kTargets) {
        for (const Command& command : kCommands) {
            const int out = target.path != nullptr ? open(target.path, O_WRONLY | O_CLOEXEC)
                                                   : ChildProcess::kClosed;
            ASSERT_TRUE(target.path == nullptr || out >= 0) << target.path;
            Args args{"--port", sim.Link()};
            args.insert(args.end(), command.args.begin(), command.args.end());
            ChildProcess ctl(CtlCommand(args), CtlEnvironment(ConfigHome()), ChildProcess::kPipe, out);
            if (out >= 0) close(out);
            const ProcessResult r = ctl.Finish();
            const std::string name = std::string(command.name) + ", " + target.name;
            EXPECT_EQ(r.exitCode, 1) << name << "\n" << r.err;
            EXPECT_NE(r.err.find(std::string("hvx5170ctl: write error: ") + target.reason), std::string::npos)
                << name << "\n" << r.err;
        }
    }
    // With stdout closed, the port opened after it is no stand-in for it: no
    // result went to the module as a request.
    EXPECT_EQ(sim.Log().find("dropped"), std::string::npos) << sim.Log();
}

// "monitor | head -3": once the reader has gone, monitor ends, lets go of the
// port and says nothing about it; the run's own status stands.
TEST_F(CtlTest, MonitorEndsQuietlyWhenItsReaderHasGone) {
    Simulator sim(Dir());
    ChildProcess monitor(CtlCommand({"--port", sim.Link(), "monitor", "--interval", "10"}),
                         CtlEnvironment(ConfigHome()));
    for (int line = 0; line < 3; ++line) {
        ASSERT_FALSE(monitor.ReadLine().value_or("").empty());
    }
    monitor.CloseOutput();
    const ProcessResult r = monitor.Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const ProcessResult next = Ctl(sim, {"get", "1", "5"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
}

}  // namespace
