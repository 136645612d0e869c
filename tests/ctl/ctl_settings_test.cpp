// ports, catalogue, get, get64, set, the exit statuses and the port choice.
#include <fstream>
#include <regex>
#include <set>
#include <utility>

#include "protocol/hvx_handler.h"
#include "tests/ctl/ctl_fixture.h"
#include "tests/support/stored_port.h"

namespace {

using Args = std::vector<std::string>;

TEST_F(CtlTest, GetReadsTheDefaultsAsTheirCatalogueTypeReads) {
    Simulator sim(Dir());
    struct Case {
        const char* name;
        Args args;
        const char* value;
    };
    const Case cases[] = {
        {"unsigned type", {"get", "0x01", "5"}, "5170\n"},
        {"hexadecimal setting number", {"get", "1", "0x03"}, "123\n"},
        {"serial number", {"get", "0x01", "4"}, "4012345\n"},
        {"level in tenths", {"get", "0x92", "1"}, "-35.2\n"},
        {"calibration in tenths", {"get", "0x01", "13"}, "-1.5\n"},
        {"IPv4 address", {"get", "0x03", "1"}, "192.168.1.170\n"},
        {"raw level", {"get", "0x92", "1", "--raw"}, "4294966944\n"},
        {"raw address", {"get", "--raw", "0x03", "1"}, "3232235946\n"},
        {"64-bit ratio", {"get64", "11"}, "1073741824\n"},
        {"4-byte statistic read as 64 bits", {"get64", "1"}, "-35.2\n"},
        {"4-byte statistic raw, zero-extended", {"get64", "1", "--raw"}, "4294966944\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Ctl(sim, c.args);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.value) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST_F(CtlTest, SetPrintsTheReadBack) {
    Simulator sim(Dir());
    struct Case {
        Args args;
        const char* readBack;
    };
    const Case cases[] = {
        {{"set", "0x90", "10", "3"}, "3\n"},
        {{"set", "0x90", "3", "0x138800"}, "1280000\n"},
        {{"set", "0x02", "3", "1"}, "1\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Ctl(sim, c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args[2] << "\n" << r.err;
        EXPECT_EQ(r.out, c.readBack);
        const ProcessResult get = Ctl(sim, {"get", c.args[1], c.args[2]});
        EXPECT_EQ(get.out, c.readBack);
    }
}

// set takes a value in the form get prints it and sends its bits; the
// read-back comes in the same form.
TEST_F(CtlTest, SetTakesTheFormsGetPrints) {
    Simulator sim(Dir());
    struct Case {
        const char* name;
        Args args;
        const char* readBack;
    };
    const Case cases[] = {
        {"dotted address", {"set", "0x03", "1", "10.0.0.2"}, "10.0.0.2\n"},
        {"address as raw bits", {"set", "--raw", "0x03", "1", "0x0A000003"}, "167772163\n"},
        {"unsigned in hexadecimal", {"set", "0x90", "3", "0x138800"}, "1280000\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Ctl(sim, c.args);
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.readBack) << c.name;
    }
    // A level in tenths: the simulated module keeps its calibration, but the
    // request carries the value's two's-complement bits.
    const ProcessResult level = Ctl(sim, {"set", "0x01", "13", "-49.0"});
    EXPECT_EQ(level.exitCode, 1);
    EXPECT_NE(sim.Log().find("|.60010DwFFFFFE16"), std::string::npos) << sim.Log();
}

// After "Reboot" and "Mode" the module restarts: a read-back would time out.
TEST_F(CtlTest, WritesThatRestartTheModuleAreNotReadBack) {
    struct Case {
        Args args;
        const char* frame;   // the write's text in the log
    };
    const Case cases[] = {
        {{"set", "3", "5", "1"}, "600305w01"},
        {{"set", "0x85", "1", "1"}, "608501w000001"},
    };
    for (const Case& c : cases) {
        const auto dir = Dir() / c.frame;
        std::filesystem::create_directory(dir);
        Simulator sim(dir);
        const ProcessResult r = Ctl(sim, c.args);
        EXPECT_EQ(r.exitCode, 0) << c.frame << "\n" << r.err;
        EXPECT_EQ(r.out, "");
        // Once the module answers again after its restart, the write is surely in the log.
        bool answered = false;
        for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
            answered = Ctl(sim, {"get", "1", "5"}).out == "5170\n";
        }
        EXPECT_TRUE(answered);
        const std::vector<std::string> requests = sim.Requests();
        ASSERT_GE(requests.size(), 2u) << sim.Log();
        EXPECT_NE(requests.front().find(c.frame), std::string::npos) << sim.Log();
        for (std::size_t i = 1; i < requests.size(); ++i) {
            EXPECT_NE(requests[i].find("|.600105r"), std::string::npos)
                << "only the type is read afterwards:\n" << sim.Log();
        }
    }
}

// Usage errors are found before the port is opened: the module sees nothing.
TEST_F(CtlTest, UsageErrorsSendNothingAndExitTwo) {
    Simulator sim(Dir());
    struct Case {
        Args args;
        const char* named;   // on stderr
    };
    const Case cases[] = {
        {{"get", "1", "99"}, "unknown setting"},
        {{"get", "0x82", "2"}, "unknown setting"},
        {{"get", "0x1G", "5"}, "is not a category number"},
        {{"get", "1", "-5"}, "is not a setting number"},
        {{"get", "1", " 5"}, "is not a setting number"},
        {{"get", "1"}, "get takes CAT and SET"},
        {{"get", "0x03", "6"}, "6 bytes"},
        {{"get", "0x92", "7"}, "get64"},
        {{"get64", "15"}, "unknown setting"},
        {{"set", "0x90", "10", "256"}, "too wide"},
        {{"set", "0x90", "10", "0x100"}, "too wide"},
        {{"set", "0x80", "7", "65536"}, "too wide"},
        {{"set", "--raw", "0x01", "13", "4294967296"}, "too wide"},
        {{"set", "0x90", "10", "-1"}, "is refused: this setting holds unsigned numbers, from 0 to 255"},
        {{"set", "0x80", "7", "-0x10"}, "is refused: this setting holds unsigned numbers, from 0 to 65535"},
        {{"set", "0x90", "10", "--", "-x"}, "is not a number"},
        {{"set", "0x90", "10", "2x"}, "is not a number"},
        {{"set", "0x90", "10", "0x"}, "is not a number"},
        {{"set", "0x90", "10", "99999999999999999999"}, "is not a number"},
        {{"set", "0x01", "13", "-49.05"}, "at most 1 decimal"},
        {{"set", "0x01", "13", "0x10"}, "at most 1 decimal"},
        {{"set", "0x01", "13", "-"}, "at most 1 decimal"},
        {{"set", "0x01", "13", "-214748365"}, "out of range"},
        {{"set", "0x03", "1", "192.168.1"}, "not an IPv4 address"},
        {{"set", "0x03", "1", "192.168.1.256"}, "not an IPv4 address"},
        {{"set", "0x03", "1", "3232235946"}, "not an IPv4 address"},
        {{"set", "0x03", "1", "0x1.2.3.4"}, "not an IPv4 address"},
        {{"set", "--raw", "0x90", "10", "-1"}, "is refused: --raw takes the unsigned number of the value's bits"},
        {{"show", "tuner"}, "unknown panel"},
        {{"monitor", "--interval", "fast"}, "--interval"},
        {{"monitor", "--count", "0"}, "--count"},
        {{"store", "now"}, "store takes no arguments"},
        {{"upgrade"}, "upgrade takes FILE"},
        {{"frobnicate"}, "unknown command"},
        {{"--speed", "9600", "get", "1", "5"}, "unknown option"},
        {{}, "no command"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Ctl(sim, c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.exitCode, 2) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(sim.Requests().empty()) << sim.Log();
}

// The widest value that fits is sent; the width check is the setting's size.
TEST_F(CtlTest, ValuesThatFitAreSent) {
    Simulator sim(Dir());
    const Args cases[] = {
        {"set", "0x90", "12", "255"},          // 1 byte
        {"set", "0x80", "7", "65535"},         // 2 bytes
        {"set", "0x90", "3", "0xFFFFFFFF"},    // 4 bytes
    };
    for (const Args& args : cases) {
        const std::size_t before = sim.Requests().size();
        const ProcessResult r = Ctl(sim, args);
        EXPECT_NE(r.exitCode, 2) << args[1] << " " << args[2] << "\n" << r.err;
        EXPECT_GT(sim.Requests().size(), before) << args[1] << " " << args[2];
    }
}

TEST_F(CtlTest, FailuresOfTheLineOrModuleExitOneNamingTheCode) {
    struct Case {
        Args simOptions;
        Args args;
        const char* named;
    };
    const Case cases[] = {
        {{"--fault", "no-reply@1"}, {"get", "1", "5"},
         "hvx5170ctl: no answer from the module; check that it is powered and cabled to this port "
         "(HVX_E_RX_FAILED)\n"},
        {{"--fault", "checksum@1"}, {"get", "1", "5"},
         "hvx5170ctl: the module's reply was damaged on the line; check the cable "
         "(HVX_E_INCORRECT_CHECKSUM)\n"},
        {{"--fault", "busy@1"}, {"get64", "12"},
         "hvx5170ctl: the module is busy; try again in a moment (HVX_E_BUSY_REPLY)\n"},
        {{"--fault", "error@1"}, {"set", "0x90", "10", "1"},
         "hvx5170ctl: the module refused the request (HVX_E_ERROR_REPLY)\n"},
        // the write went through, its read-back did not
        {{"--fault", "no-reply@2"}, {"set", "0x90", "10", "1"},
         "hvx5170ctl: no answer from the module; check that it is powered and cabled to this port "
         "(HVX_E_RX_FAILED)\n"},
        {{"--mode", "1"}, {"get", "0x91", "1"},
         "hvx5170ctl: the module refused the request (HVX_E_ERROR_REPLY)\n"},
    };
    for (const Case& c : cases) {
        Simulator sim(Dir(), c.simOptions);
        const ProcessResult r = Ctl(sim, c.args);
        EXPECT_EQ(r.exitCode, 1) << c.simOptions[1];
        EXPECT_EQ(r.err, c.named) << c.simOptions[1];
        EXPECT_EQ(r.out, "") << c.simOptions[1];
    }
}

TEST_F(CtlTest, PortsThatDoNotOpenExitOneWithTheStatusText) {
    std::ofstream(Dir() / "plain-file") << "not a serial line";
    struct Case {
        std::string port;
        const char* named;   // the port as opened
    };
    const Case cases[] = {
        {(Dir() / "missing").string(), "missing: No such file"},
        {(Dir() / "plain-file").string(), "plain-file: "},
        {"/dev/tty", "/dev/tty: "},
        {"7", "COM7: "},   // one digit names a COM port
    };
    for (const Case& c : cases) {
        const ProcessResult r = RunCtl({"--port", c.port, "get", "1", "5"}, ConfigHome());
        EXPECT_EQ(r.exitCode, 1) << c.port;
        EXPECT_EQ(r.err.rfind("Can't open COM port\n", 0), 0u) << c.port << "\n" << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
}

// Without --port the dialog program's stored "ComPort" is used; --port wins
// over it and is not stored.
TEST_F(CtlTest, StoredComPortIsTheDefaultAndPortOptionIsNotStored) {
    Simulator sim(Dir());
    StoreComPort(ConfigHome(), sim.Link());
    const auto profile = ConfigHome() / "Quarnex" / "hvx5170util.conf";
    const std::string stored = FileBytes(profile);

    ProcessResult r = CtlWithoutPort({"get", "1", "5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "5170\n");

    r = RunCtl({"--port", (Dir() / "missing").string(), "get", "1", "5"}, ConfigHome());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(FileBytes(profile), stored);
}

TEST_F(CtlTest, CatalogueListsEverySettingTabSeparated) {
    const ProcessResult r = CtlWithoutPort({"catalogue"});
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::string> rows = SplitLines(r.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "category\tsetting\tsize\tfactor\tname");
    rows.erase(rows.begin());
    // Every setting the engine knows, each once.
    std::set<std::pair<unsigned long, unsigned long>> listed;
    for (const std::string& row : rows) {
        EXPECT_TRUE(std::regex_match(row, std::regex("0x[0-9A-F]{2}\t[0-9]+\t(1|2|4|6|8|16)\t[0-9]+\t.+")))
            << row;
        std::size_t end = 0;
        const unsigned long category = std::stoul(row, &end, 16);
        const unsigned long setting = std::stoul(row.substr(end + 1));
        EXPECT_TRUE(listed.emplace(category, setting).second) << "listed twice: " << row;
    }
    std::set<std::pair<unsigned long, unsigned long>> known;
    for (const HvxSettingInfo& info : HvxSettingsCatalogue()) known.emplace(info.category, info.setting);
    EXPECT_EQ(listed, known);
    const char* expected[] = {
        "0x01\t0\t1\t1\tAll settings in this category (RO)",
        "0x01\t13\t4\t10\tRF level calibration",
        "0x03\t14\t4\t4\tTx count",
        "0x90\t10\t1\t1\tLNB voltage",
        "0x92\t1\t4\t10\tRF power level",
        "0x92\t7\t8\t1\tBER pre-Viterbi",
    };
    for (const char* row : expected) {
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    }
}

TEST_F(CtlTest, PortsListsOnePortPerLineNameFirst) {
    const ProcessResult r = CtlWithoutPort({"ports"});
    EXPECT_EQ(r.exitCode, 0);
    for (const std::string& line : SplitLines(r.out)) {
        const std::vector<std::string> fields = Split(line, '\t');
        ASSERT_EQ(fields.size(), 7u) << line;
        EXPECT_FALSE(fields[0].empty());
        EXPECT_EQ(fields[0].find('/'), std::string::npos) << line;
    }
}

TEST_F(CtlTest, HelpDescribesEveryCommandWithAnExample) {
    const ProcessResult overview = CtlWithoutPort({"--help"});
    EXPECT_EQ(overview.exitCode, 0);
    const char* commands[] = {"ports", "catalogue", "get", "get64", "set",
                              "show",  "store",     "upgrade", "monitor"};
    for (const char* command : commands) {
        EXPECT_NE(overview.out.find(std::string("hvx5170ctl ") + command), std::string::npos)
            << command << " has no example in --help";
        const ProcessResult help = CtlWithoutPort({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_EQ(help.out.rfind("Usage: hvx5170ctl", 0), 0u) << command;
        EXPECT_NE(help.out.find(std::string("$ hvx5170ctl ") + command), std::string::npos)
            << command << " --help has no example";
    }
}

}  // namespace
