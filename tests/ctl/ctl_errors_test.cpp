// Failures that say what to do: no permission, a busy port, no such port, and
// commands that change the module without a port named for them.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/ctl/ctl_fixture.h"
#include "tests/support/silent_line.h"
#include "tests/support/stored_port.h"

namespace {

using Args = std::vector<std::string>;

TEST_F(CtlTest, NoPermissionNamesTheDialoutGroupAndTheUsermodLine) {
    SilentLine line;
    ASSERT_EQ(chmod(line.Path().c_str(), 0), 0);
    std::vector<std::string> argv = CtlCommand({"--port", line.Path(), "get", "1", "5"});
    if (geteuid() == 0) {
        // Root passes every permission check: run the tool without the capabilities that do it.
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"});
    }
    ChildProcess process(argv, CtlEnvironment(ConfigHome()));
    const ProcessResult r = process.Finish();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(line.Path() + ": Permission denied (EACCES)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("group dialout"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n  sudo usermod -aG dialout "), std::string::npos) << r.err;
}

TEST_F(CtlTest, BusyPortNamesTheProcessHoldingIt) {
    Simulator sim(Dir());
    // A second hvx5170ctl holds the port between two readings a minute apart.
    ChildProcess holder(CtlCommand({"--port", sim.Link(), "monitor", "--interval", "60000"}),
                        CtlEnvironment(ConfigHome()));
    ASSERT_FALSE(holder.ReadLine().value_or("").empty());

    const ProcessResult r = Ctl(sim, {"get", "1", "5"});
    holder.Signal(SIGINT);
    holder.Finish();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("(EAGAIN)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The port is in use by process "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" (hvx5170ctl); close it first."), std::string::npos) << r.err;
}

TEST_F(CtlTest, NoSuchPortSuggestsThePortList) {
    struct Case {
        const char* name;
        Args args;
    };
    const Case cases[] = {
        {"get", {"--port", (Dir() / "missing").string(), "get", "1", "5"}},
        {"show", {"--port", (Dir() / "missing").string(), "show"}},
        {"device name under /dev", {"--port", "ttyHVXMISSING9", "show"}},
    };
    for (const Case& c : cases) {
        const ProcessResult r = CtlWithoutPort(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.err.find("No such file or directory (ENOENT)"), std::string::npos) << c.name << r.err;
        EXPECT_NE(r.err.find("\"hvx5170ctl ports\" lists the serial ports found"), std::string::npos)
            << c.name << "\n" << r.err;
    }
}

// Without --port, HVX5170_PORT or a stored port, a command that changes the
// module never writes to whatever port happens to be found first.
TEST_F(CtlTest, CommandsThatChangeTheModuleNeedTheirPortNamed) {
    std::ofstream(Dir() / "image.hvx") << "firmware";
    struct Case {
        const char* name;
        Args args;
        const char* out;   // upgrade describes its file before it looks for the port
    };
    const std::string image = (Dir() / "image.hvx").string();
    const std::string described =
        image + ": 8 bytes, SHA-256 c3bf47ea1f4a4a605470313cacb3a44f4a461f68c6faeab07e737610cb5ac835\n";
    const Case cases[] = {
        {"set", {"set", "0x90", "10", "1"}, ""},
        {"store", {"store"}, ""},
        {"upgrade", {"upgrade", image}, described.c_str()},
    };
    for (const Case& c : cases) {
        const ProcessResult r = CtlWithoutPort(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(std::string(c.name) + " changes the module, so it needs its port named"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("--port PORT"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("HVX5170_PORT"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

// A reading command with no port named tries the first port found (or finds
// none); when that fails, the reason is not the line's alone: it says that no
// port was named and how to name one. Holds whatever ports this machine has.
TEST_F(CtlTest, AReadWithNoPortNamedSaysHowToNameOne) {
    for (const Args& args : {Args{"get", "1", "5"}, Args{"show", "device"}, Args{"monitor", "--count", "1"}}) {
        const ProcessResult r = CtlWithoutPort(args);
        EXPECT_EQ(r.exitCode, 1) << args[0] << "\n" << r.err;
        EXPECT_NE(r.err.find("hvx5170ctl: no port named"), std::string::npos) << args[0] << "\n" << r.err;
        EXPECT_NE(r.err.find("name the module's port with --port PORT or HVX5170_PORT"), std::string::npos)
            << args[0] << "\n" << r.err;
        EXPECT_EQ(r.out, "") << args[0];
    }
}

// The stored port and HVX5170_PORT name a port on purpose: set writes there.
TEST_F(CtlTest, SetWritesToAStoredOrEnvironmentPort) {
    Simulator sim(Dir());
    const ProcessResult fromEnvironment =
        RunCtl({"set", "0x90", "10", "1"}, ConfigHome(), {{"HVX5170_PORT", sim.Link()}});
    EXPECT_EQ(fromEnvironment.exitCode, 0) << fromEnvironment.err;
    EXPECT_EQ(fromEnvironment.out, "1\n");

    StoreComPort(ConfigHome(), sim.Link());
    const ProcessResult stored = CtlWithoutPort({"set", "0x90", "10", "3"});
    EXPECT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_EQ(stored.out, "3\n");
}

// A port name that cannot be a port is a usage error, told before anything is
// opened or sent, so that a script tells a typo from a dead module; whatever
// the name holds is echoed escaped and bounded.
TEST_F(CtlTest, MalformedPortNameIsAUsageError) {
    struct Case {
        const char* label;
        std::string name;
        bool fromEnvironment;
        const char* reason;   // a part of stderr
    };
    const Case cases[] = {
        {"PortOutOfRange", "tcp://rack:0", false, "port 0 is out of range"},
        {"SlashesMissing", "rfc2217:rack:2000", false, "\"://\" missing"},
        {"UnknownScheme", "socket://rack:2000", false, "unknown scheme"},
        {"ControlCharacter", "ttyUSB0\x1b[2J", false, "ttyUSB0\\x1B[2J"},
        {"FromTheEnvironment", "tcp://rack:99999", true, "port 99999 is out of range"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"get", "set"}) {
            const Args args = std::string(command) == "get" ? Args{"get", "1", "5"} : Args{"set", "0x90", "10", "1"};
            Args all = c.fromEnvironment ? Args{} : Args{"--port", c.name};
            all.insert(all.end(), args.begin(), args.end());
            const ProcessResult r =
                RunCtl(all, ConfigHome(), c.fromEnvironment ? Environment{{"HVX5170_PORT", c.name}} : Environment{});
            EXPECT_EQ(r.exitCode, 2) << c.label << " " << command << "\n" << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.label << "\n" << r.err;
            EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << c.label;
            EXPECT_EQ(r.err.find("COM port"), std::string::npos) << c.label << "\n" << r.err;
            EXPECT_EQ(r.out, "") << c.label;
        }
    }
}

// A well-formed name that leads nowhere stays a failure to open (exit 1), and
// a long one is echoed once, cut short.
TEST_F(CtlTest, LongHostNameIsEchoedOnceAndBounded) {
    const std::string host(10000, 'a');
    const ProcessResult r = RunCtl({"--port", "tcp://" + host + ":1", "get", "1", "5"}, ConfigHome());
    EXPECT_EQ(r.exitCode, 1) << r.err.substr(0, 400);
    EXPECT_NE(r.err.find("tcp://aaaa"), std::string::npos) << r.err.substr(0, 400);
    EXPECT_LT(r.err.size(), 1000u) << r.err.substr(0, 400);
}

}  // namespace
