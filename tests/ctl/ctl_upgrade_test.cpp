// upgrade of each module family against the simulator, image compared.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "tests/ctl/ctl_fixture.h"

namespace {

std::string WriteFirmware(const std::filesystem::path& path, std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    std::ofstream(path, std::ios::binary) << bytes;
    return bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
    const std::string image = WriteFirmware(Dir() / "image.hvx", 5000);

    const ProcessResult r = Ctl(sim, {"upgrade", (Dir() / "image.hvx").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(Dir() / "received"), image);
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
    WriteFirmware(Dir() / "image.hvx", 3000);
    const ProcessResult r = Ctl(sim, {"upgrade", (Dir() / "image.hvx").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the module is still in firmware-upgrade mode"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("run the upgrade again with a good file, or run \"hvx5170ctl set 0x85 1 0\""),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Ctl(sim, {"get", "0x85", "1"}).out, "1\n");

    EXPECT_EQ(Ctl(sim, {"set", "0x85", "1", "0"}).exitCode, 0);
    ProcessResult mode;
    for (int attempt = 0; attempt < 50 && mode.out != "0\n"; ++attempt) {
        mode = Ctl(sim, {"get", "0x85", "1"});   // the module restarts first
    }
    EXPECT_EQ(mode.out, "0\n") << mode.err;
}

// The dialog's flow for a 5170, step by step.
TEST_F(CtlTest, UpgradeOfAHvx5170FollowsTheDialogsFlow) {
    Simulator sim(Dir());
    WriteFirmware(Dir() / "image.hvx", 1025);
    const ProcessResult r = Ctl(sim, {"upgrade", (Dir() / "image.hvx").string()});
    EXPECT_EQ(r.exitCode, 0);
    const std::string check =
        "COM port opened successfully!\n"
        "Try to read mode (cat 1, setting 1) - Attempt 1\n"
        "OK\n";
    const std::string progress = "Firmware upgrade current phase: ";
    EXPECT_EQ(r.err, "OK\n"
                     "Rebooting HVX\n" +
                         check +
                         progress + "Init, current progress: 0\n" +
                         progress + "Init, current progress: 20\n" +
                         progress + "Init, current progress: 40\n" +
                         progress + "Init, current progress: 60\n" +
                         progress + "Init, current progress: 80\n" +
                         progress + "Init, current progress: 100\n" +
                         progress + "Uploading, current progress: 0\n" +
                         progress + "Uploading, current progress: 50\n" +
                         progress + "Programming, current progress: 0\n" +
                         progress + "Finished, current progress: 100\n" +
                         "Rebooting HVX\n" + check + "Firmware uploaded\n");
    EXPECT_EQ(Ctl(sim, {"get", "0x85", "1"}).out, "0\n");
}

// On a terminal the progress is one line, redrawn in place.
TEST_F(CtlTest, UpgradeOnATerminalRedrawsOneProgressLine) {
    Simulator sim(Dir(), {"--type", "5150"});
    WriteFirmware(Dir() / "image.hvx", 5000);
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
    WriteFirmware(Dir() / "image.hvx", 3000);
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
