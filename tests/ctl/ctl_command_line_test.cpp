// The command line: options anywhere, their short and joined forms, the port
// from the environment, --quiet, and what the parser refuses.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/ctl/ctl_fixture.h"

namespace {

using Args = std::vector<std::string>;

// Every spelling of the port reaches the module; the line's own arguments
// keep their order around the options.
TEST_F(CtlTest, ThePortCanBeNamedAnywhereAndInEveryForm) {
    Simulator sim(Dir());
    const std::string link = sim.Link();
    const std::string missing = (Dir() / "missing").string();
    struct Case {
        const char* name;
        Args args;
        Environment environment;
    };
    const Case cases[] = {
        {"long option first", {"--port", link, "get", "1", "5"}, {}},
        {"short option", {"-p", link, "get", "1", "5"}, {}},
        {"joined with equals", {"--port=" + link, "get", "1", "5"}, {}},
        {"short option joined", {"-p" + link, "get", "1", "5"}, {}},
        {"after another short option", {"-qp", link, "get", "1", "5"}, {}},
        {"after the operands", {"get", "1", "5", "--port", link}, {}},
        {"between the operands", {"get", "1", "-p", link, "5"}, {}},
        {"from HVX5170_PORT", {"get", "1", "5"}, {{"HVX5170_PORT", link}}},
        {"--port wins over HVX5170_PORT", {"get", "1", "5", "-p", link}, {{"HVX5170_PORT", missing}}},
        {"the last --port wins", {"-p", missing, "get", "1", "5", "-p", link}, {}},
    };
    for (const Case& c : cases) {
        const ProcessResult r = RunCtl(c.args, ConfigHome(), c.environment);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, "5170\n") << c.name;
    }
}

TEST_F(CtlTest, CommandOptionsMayStandBeforeTheCommand) {
    Simulator sim(Dir());
    const ProcessResult r = Ctl(sim, {"--count", "2", "--csv", "monitor", "--interval=10"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = SplitLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0].rfind("time,lock,", 0), 0u) << lines[0];
}

TEST_F(CtlTest, QuietLeavesOutTheConnectionTextsOfAGoodCheck) {
    Simulator sim(Dir());
    const ProcessResult loud = Ctl(sim, {"show", "device"});
    const ProcessResult quiet = Ctl(sim, {"show", "device", "-q"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, loud.out);
}

// Without the texts of the check, its last one is still the reason given.
TEST_F(CtlTest, QuietStillGivesTheReasonWhenNoModuleAnswers) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    struct Case {
        const char* name;
        Args args;
        const char* reason;
    };
    const Case cases[] = {
        {"silent line", {"--quiet", "-p", slave, "show"}, "Cannot read data; No HVX-5170 connected?!\n"},
        {"no such port", {"--quiet", "-p", (Dir() / "missing").string(), "get", "1", "5"},
         "Can't open COM port\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = RunCtl(c.args, ConfigHome());
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.err.rfind(c.reason, 0), 0u) << c.name << "\n" << r.err;
    }
    close(master);
}

// A negative number is an operand, not a row of short options; after "--"
// everything is an operand.
TEST_F(CtlTest, OperandsThatLookLikeOptions) {
    Simulator sim(Dir());
    struct Case {
        const char* name;
        Args args;
        const char* named;
    };
    const Case cases[] = {
        {"negative value", {"set", "0x90", "10", "-1"},
         "\"-1\" is refused: this setting holds unsigned numbers, from 0 to 255"},
        {"after a double dash", {"get", "--", "1", "--csv"}, "\"--csv\" is not a setting number"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Ctl(sim, c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.name << "\n" << r.err;
    }
    EXPECT_TRUE(sim.Requests().empty()) << sim.Log();
}

TEST_F(CtlTest, OptionsTheParserRefuses) {
    Simulator sim(Dir());
    struct Case {
        const char* name;
        Args args;
        const char* named;
        const char* pointsTo;   // the --help suggested
    };
    const Case cases[] = {
        {"unknown long option", {"get", "1", "5", "--speed=9600"}, "unknown option --speed",
         "hvx5170ctl --help"},
        {"unknown short option", {"-x", "get", "1", "5"}, "unknown option -x", "hvx5170ctl --help"},
        {"another command's option", {"get", "1", "5", "--csv"}, "get does not take --csv",
         "hvx5170ctl get --help"},
        {"option without its value", {"monitor", "--count"}, "--count", "hvx5170ctl --help"},
        {"empty port", {"--port=", "get", "1", "5"}, "--port needs a port name", "hvx5170ctl --help"},
        {"value given to a flag", {"monitor", "--csv=yes"}, "csv", "hvx5170ctl --help"},
        // The bytes reach the check unchanged; the strict decoder refuses them.
        {"port name not UTF-8", {"--port", "/dev/\xff", "get", "1", "5"}, "not valid UTF-8",
         "hvx5170ctl --help"},
        {"port name with an overlong slash", {"-p", "/dev/\xc0\xaftty", "get", "1", "5"},
         "not valid UTF-8", "hvx5170ctl --help"},
        {"port name with a surrogate", {"-p", "/dev/\xed\xa0\x80", "get", "1", "5"},
         "not valid UTF-8", "hvx5170ctl --help"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = CtlWithoutPort(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(std::string("Try '") + c.pointsTo + "'"), std::string::npos)
            << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

TEST_F(CtlTest, HelpAndVersionAnywhereOnTheLine) {
    struct Case {
        const char* name;
        Args args;
        const char* begins;
    };
    const Case cases[] = {
        {"help after the command", {"show", "--help"}, "Usage: hvx5170ctl [OPTIONS] show [PANEL...]"},
        {"short help before the command", {"-h", "monitor"},
         "Usage: hvx5170ctl [OPTIONS] monitor [--interval MS] [--count N] [--csv] [--live]"},
        {"help alone", {"--help"}, "Usage: hvx5170ctl [OPTIONS] COMMAND [ARGS]"},
        {"version", {"--version"}, "hvx5170ctl "},
        {"version after a command", {"show", "--version"}, "hvx5170ctl "},
    };
    for (const Case& c : cases) {
        const ProcessResult r = CtlWithoutPort(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.out.rfind(c.begins, 0), 0u) << c.name << "\n" << r.out;
    }
}

}  // namespace
