// upgrade of each module family against the simulator, image compared.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <utility>

#include "tests/ctl/ctl_fixture.h"

namespace {

// The digest as coreutils computes it.
std::string Sha256Sum(const std::filesystem::path& path) {
    const std::string command = "sha256sum '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char digest[65] = {};
    const bool read = pipe != nullptr && std::fread(digest, 1, 64, pipe) == 64;
    if (pipe != nullptr) pclose(pipe);
    return read ? std::string(digest) : std::string("(sha256sum failed)");
}

struct UpgradeCase {
    const char* name;
    std::vector<std::string> simOptions;
    const char* versionLine;   // on stdout after a restart by the procedure; empty for none
    bool rebootWait;           // "Rebooting HVX" before "Firmware uploaded"
};

void PrintTo(const UpgradeCase& c, std::ostream* os) { *os << c.name; }

class CtlUpgradeTest : public CtlTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(CtlUpgradeTest, UploadsTheImageIntact) {
    const UpgradeCase& c = GetParam();
    std::vector<std::string> options = c.simOptions;
    options.insert(options.end(), {"--image-out", (Dir() / "received").string()});
    Simulator sim(Dir(), options);
    const std::string image = WriteImage(Dir() / "image.hvx", 5000);

    const ProcessResult r = Ctl(sim, {"upgrade", (Dir() / "image.hvx").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FileBytes(Dir() / "received"), image);
    // For the records: the file's size and digest first, the new version last.
    EXPECT_EQ(r.out, (Dir() / "image.hvx").string() + ": 5000 bytes, SHA-256 " +
                         Sha256Sum(Dir() / "image.hvx") + "\n" + c.versionLine);

    const std::vector<std::string> status = SplitLines(r.err);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "Firmware uploaded");
    // Not on a terminal: the dialog's progress texts, one per change.
    for (std::size_t i = 1; i < status.size(); ++i) {
        EXPECT_NE(status[i], status[i - 1]) << "line " << i;
    }
    const auto finished = std::find(status.begin(), status.end(),
                                    "Firmware upgrade current phase: Finished, current progress: 100");
    ASSERT_NE(finished, status.end()) << r.err;
    EXPECT_NE(std::find(status.begin(), status.end(),
                        "Firmware upgrade current phase: Uploading, current progress: 80"),
              status.end())
        << r.err;
    EXPECT_EQ(std::find(finished, status.end(), "Rebooting HVX") != status.end(), c.rebootWait)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Families, CtlUpgradeTest,
    ::testing::Values(UpgradeCase{"hvx5170", {}, "Firmware version: v12.3\n", true},
                      UpgradeCase{"hvx5130_v13", {"--type", "5130", "--firmware", "13"}, "", false},
                      UpgradeCase{"hvx5130_v14", {"--type", "5130", "--firmware", "14"},
                                  "Firmware version: v1.4\n", true},
                      UpgradeCase{"hvx5150", {"--type", "5150"}, "Firmware version: v12.3\n", true}),
    [](const ::testing::TestParamInfo<UpgradeCase>& info) { return info.param.name; });

// An upload the module refuses leaves it in firmware-upgrade mode: the tool
// says so and how to finish, and the way it names works.
TEST_F(CtlTest, AFailedUpgradeOfAHvx5170SaysHowToFinish) {
    Simulator sim(Dir(), {"--fault", "error@0x85:3"});
    WriteImage(Dir() / "image.hvx", 3000);
    const ProcessResult r = Ctl(sim, {"upgrade", (Dir() / "image.hvx").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the module is still in firmware-upgrade mode"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("run the upgrade again with a good file, or run \"hvx5170ctl set 0x85 1 0\""),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Ctl(sim, {"get", "0x85", "1"}).out, "1\n");

    EXPECT_EQ(Ctl(sim, {"set", "0x85", "1", "0"}).exitCode, 0);
    // The module is silent while it restarts: ask until it answers. Each try
    // ends at the tool's own reply time-out; the deadline only stops a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ProcessResult mode = Ctl(sim, {"get", "0x85", "1"});
    while (mode.exitCode != 0 && std::chrono::steady_clock::now() < giveUp) {
        mode = Ctl(sim, {"get", "0x85", "1"});
    }
    EXPECT_EQ(mode.out, "0\n") << mode.err;
}

// The dialog's flow for a 5170: into upgrade mode and back out, each restart
// followed by the port's check, the upload's phases in order in between.
TEST_F(CtlTest, UpgradeOfAHvx5170FollowsTheDialogsFlow) {
    Simulator sim(Dir());
    WriteImage(Dir() / "image.hvx", 1025);
    const ProcessResult r = Ctl(sim, {"upgrade", (Dir() / "image.hvx").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    // The steps with each run of progress lines as one, and the progress
    // lines by phase. A check may take more than one attempt on a slow line.
    const std::string progress = "Firmware upgrade current phase: ";
    const std::string attempt = "Try to read mode (cat 1, setting 1) - Attempt ";
    std::vector<std::string> steps;
    std::vector<std::pair<std::string, int>> phases;
    for (const std::string& line : SplitLines(r.err)) {
        if (line.rfind(progress, 0) == 0) {
            const std::string rest = line.substr(progress.size());
            const auto comma = rest.find(", current progress: ");
            ASSERT_NE(comma, std::string::npos) << line;
            phases.emplace_back(rest.substr(0, comma), std::stoi(rest.substr(comma + 20)));
            if (steps.empty() || steps.back() != "(upload)") steps.push_back("(upload)");
        } else if (line.rfind(attempt, 0) == 0) {
            if (steps.empty() || steps.back() != attempt) steps.push_back(attempt);
        } else {
            steps.push_back(line);
        }
    }
    const std::vector<std::string> check{"COM port opened successfully!", attempt, "OK"};
    std::vector<std::string> expected{"OK", "Rebooting HVX"};
    expected.insert(expected.end(), check.begin(), check.end());
    expected.push_back("(upload)");
    expected.push_back("Rebooting HVX");
    expected.insert(expected.end(), check.begin(), check.end());
    expected.push_back("Firmware uploaded");
    EXPECT_EQ(steps, expected) << r.err;

    // Init, Uploading, Programming, Finished, in that order, each counting up.
    std::vector<std::string> order;
    for (std::size_t i = 0; i < phases.size(); ++i) {
        if (order.empty() || order.back() != phases[i].first) {
            order.push_back(phases[i].first);
        } else {
            EXPECT_GE(phases[i].second, phases[i - 1].second) << phases[i].first;
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Init", "Uploading", "Programming", "Finished"})) << r.err;
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), (std::pair<std::string, int>{"Finished", 100}));
    EXPECT_EQ(Ctl(sim, {"get", "0x85", "1"}).out, "0\n");
}

// On a terminal the progress is one line, redrawn in place.
TEST_F(CtlTest, UpgradeOnATerminalRedrawsOneProgressLine) {
    Simulator sim(Dir(), {"--type", "5150"});
    WriteImage(Dir() / "image.hvx", 5000);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);

    ChildProcess upgrade(CtlCommand({"--port", sim.Link(), "upgrade", (Dir() / "image.hvx").string()}),
                         CtlEnvironment(ConfigHome()), terminal);
    close(terminal);
    const ProcessResult r = upgrade.Finish();
    std::string shown;
    char chunk[4096];
    for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) {   // EIO once the child is gone
        shown.append(chunk, static_cast<std::size_t>(n));
    }
    close(master);

    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(shown.find("Firmware upgrade current phase"), std::string::npos) << shown;
    std::vector<std::string> redrawn;
    for (std::string line : SplitLines(shown)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();   // the terminal's own carriage return before its newline
        }
        if (line.find('\r') != std::string::npos) {
            redrawn.push_back(line);
        }
    }
    ASSERT_EQ(redrawn.size(), 1u) << shown;
    const std::vector<std::string> states = Split(redrawn[0].substr(1), '\r');
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front().rfind("Init", 0), 0u) << states.front();
    EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const std::string& state) {
        return state.rfind("Uploading", 0) == 0 && state.find("%  4096/5000 bytes  ") != std::string::npos &&
               state.find(" kB/s") != std::string::npos;
    })) << redrawn[0];
    EXPECT_EQ(states.back().rfind("Finished     100%  5000/5000 bytes", 0), 0u) << states.back();
    EXPECT_NE(shown.find("\nFirmware uploaded\r\n"), std::string::npos) << shown;
}

TEST_F(CtlTest, UpgradeFailuresExitOneWithTheirTextAndCode) {
    WriteImage(Dir() / "image.hvx", 3000);
    struct Case {
        const char* name;
        std::vector<std::string> simOptions;
        std::string file;
        const char* lastLines;
    };
    // Files that cannot be uploaded are refused before the module is asked
    // (exit 2, in the reliability tests).
    const Case cases[] = {
        {"5150, block refused", {"--type", "5150", "--fault", "error@0x86:7"},
         (Dir() / "image.hvx").string(),
         "Error while upgrading firmware\nhvx5170ctl: the module refused the request (HVX_E_ERROR_REPLY)\n"},
        {"5170, module silent", {"--fault", "no-reply@1"}, (Dir() / "image.hvx").string(),
         "hvx5170ctl: no answer from the module; check that it is powered and cabled to this port "
         "(HVX_E_RX_FAILED)\n"},
    };
    for (const Case& c : cases) {
        Simulator sim(Dir(), c.simOptions);
        const ProcessResult r = Ctl(sim, {"upgrade", c.file});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        const std::string tail = c.lastLines;
        ASSERT_GE(r.err.size(), tail.size()) << c.name << "\n" << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << c.name << "\n" << r.err;
    }
}

}  // namespace
