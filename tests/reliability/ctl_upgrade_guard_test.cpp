// hvx5170ctl upgrade: a file that cannot be uploaded is refused before the
// module is touched; once an upload runs, a broken pipe does not stop it, one
// interruption only asks for confirmation and a second stops it cleanly
// between two parts.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/reliability/processes.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kQuestion =
    "upgrade in progress: interrupt again to abort; the module will stay in firmware-upgrade mode";

struct BadFile {
    const char* name;
    std::function<void(const fs::path& file)> make;
    const char* reason;
};

void PrintTo(const BadFile& row, std::ostream* out) { *out << row.name; }

const BadFile kBadFiles[] = {
    {"Missing", [](const fs::path&) {}, "No such file or directory"},
    {"Fifo", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
    {"Directory", [](const fs::path& file) { fs::create_directory(file); }, "is a directory"},
    {"EndlessDevice", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
     "not a regular file"},
    {"Socket", [](const fs::path& file) {
         const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(file.string().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, file.c_str());
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         close(fd);
     }, "No such device or address"},
    {"Empty", [](const fs::path& file) { std::ofstream{file}; }, "the file is empty"},
    // 65535 parts of 1024 bytes are the most a part number can count.
    {"OnePartTooMany", [](const fs::path& file) {
         std::ofstream{file};
         fs::resize_file(file, 65535ull * 1024 + 1);   // sparse: costs no disk
     }, "more than the 65535 parts"},
    {"OverTheSizeLimit", [](const fs::path& file) {
         std::ofstream{file};
         fs::resize_file(file, 2147483648ull);
     }, "over the size limit"},
};

class RefusedFirmwareTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(RefusedFirmwareTest, IsRefusedBeforeThePortIsOpened) {
    ScratchDir dir;
    SimProgram sim(dir.Path(), {});
    const fs::path file = dir.Path() / "firmware.hvx";
    GetParam().make(file);
    // The port is held by another program: had the tool opened it first, it
    // would say so and end with 1.
    const int holder = open(fs::read_symlink(sim.Link()).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    const ProcessResult ctl = RunCtl({"--port", sim.Link(), "upgrade", file.string()}, dir.Path());
    EXPECT_EQ(ctl.exitCode, 2) << ctl.err;
    EXPECT_NE(ctl.err.find(file.string() + ": "), std::string::npos) << ctl.err;
    EXPECT_NE(ctl.err.find(GetParam().reason), std::string::npos) << ctl.err;
    EXPECT_EQ(ctl.err.find("COM port"), std::string::npos) << ctl.err;
    EXPECT_TRUE(sim.Requests().empty());
    close(holder);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedFirmwareTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; });

// A 5170 in firmware-upgrade mode on a line paced at its real speed, so that
// the upload lasts a couple of seconds.
class InterruptedUpgradeTest : public ::testing::Test {
protected:
    static constexpr std::size_t kParts = 24;

    void SetUp() override {
        firmware = dir.Path() / "firmware.hvx";
        received = dir.Path() / "received";
        WriteImage(firmware, kParts * 1024);
        sim = std::make_unique<SimProgram>(
            dir.Path(), std::vector<std::string>{"--mode", "1", "--baud", "256000", "--image-out",
                                                 received.string()});
    }

    std::unique_ptr<CtlProgram> StartUpgrade() {
        auto ctl = std::make_unique<CtlProgram>(
            std::vector<std::string>{"--port", sim->Link(), "upgrade", firmware.string()}, dir.Path(),
            std::vector<std::string>{}, true);
        EXPECT_TRUE(ctl->WaitForLineWith("phase: Uploading")) << ctl->Output();
        return ctl;
    }

    ScratchDir dir;
    fs::path firmware;
    fs::path received;
    std::unique_ptr<SimProgram> sim;
};

struct Interruption {
    const char* name;
    int signalNumber;
};

void PrintTo(const Interruption& row, std::ostream* out) { *out << row.name; }

const Interruption kInterruptions[] = {
    {"CtrlC", SIGINT},
    {"Terminate", SIGTERM},
    {"HangUp", SIGHUP},
};

class InterruptionTest : public InterruptedUpgradeTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(InterruptionTest, OnceAsksAndTheUpgradeGoesOn) {
    auto ctl = StartUpgrade();
    ctl->Signal(GetParam().signalNumber);
    EXPECT_TRUE(ctl->WaitForLineWith(kQuestion)) << ctl->Output();
    while (ctl->WaitForLine()) {
    }
    const int status = ctl->Wait();
    ASSERT_TRUE(WIFEXITED(status)) << ctl->Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << ctl->Output();
    EXPECT_EQ(FileBytes(received), FileBytes(firmware));
}

TEST_P(InterruptionTest, TwiceStopsBetweenTwoPartsAndSaysHowToFinish) {
    auto ctl = StartUpgrade();
    ctl->Signal(GetParam().signalNumber);
    ASSERT_TRUE(ctl->WaitForLineWith(kQuestion)) << ctl->Output();
    ctl->Signal(GetParam().signalNumber);
    while (ctl->WaitForLine()) {
    }
    const int status = ctl->Wait();
    ASSERT_TRUE(WIFEXITED(status)) << ctl->Output();
    EXPECT_EQ(WEXITSTATUS(status), 1) << ctl->Output();
    EXPECT_NE(ctl->Output().find("upgrade aborted"), std::string::npos) << ctl->Output();
    EXPECT_NE(ctl->Output().find("hvx5170ctl set 0x85 1 0"), std::string::npos) << ctl->Output();
    EXPECT_LT(sim->UpgradePartsReceived(), kParts);
    // Every frame that went out went out whole: the module answered each one.
    const std::string log = sim->Log();
    EXPECT_EQ(log.find("dropped"), std::string::npos) << log;

    // The port was handed back: the way out the tool named works at once.
    const ProcessResult back = RunCtl({"--port", sim->Link(), "set", "0x85", "1", "0"}, dir.Path());
    EXPECT_EQ(back.exitCode, 0) << back.err;
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptionTest, ::testing::ValuesIn(kInterruptions),
                         [](const ::testing::TestParamInfo<Interruption>& info) { return info.param.name; });

// Each family is told its own consequence: only a 5170 has a firmware-upgrade
// mode to be left in. The request the second interruption holds back is the
// user's doing, not a fault of the port or the cable.
struct Family {
    const char* name;
    std::vector<std::string> simOptions;
    const char* question;
    const char* wrongQuestion;
    const char* ending;
};

void PrintTo(const Family& row, std::ostream* out) { *out << row.name; }

constexpr const char* kPartsQuestion =
    "upgrade in progress: interrupt again to abort; the upload then stops between two parts";

const Family kFamilies[] = {
    {"Hvx5170", {"--mode", "1"}, kQuestion, kPartsQuestion, "hvx5170ctl set 0x85 1 0"},
    {"Hvx5130", {"--type", "5130", "--firmware", "14"}, kPartsQuestion, kQuestion,
     "upgrade aborted; run it again to load the new firmware"},
    {"Hvx5150", {"--type", "5150"}, kPartsQuestion, kQuestion,
     "upgrade aborted; run it again to load the new firmware"},
};

class AbortedFamilyTest : public ::testing::TestWithParam<Family> {};

TEST_P(AbortedFamilyTest, SaysWhatTheAbortLeavesAndBlamesNoLine) {
    ScratchDir dir;
    const fs::path firmware = dir.Path() / "firmware.hvx";
    WriteImage(firmware, 24 * 1024);
    std::vector<std::string> options = GetParam().simOptions;
    options.insert(options.end(), {"--baud", "256000"});
    SimProgram sim(dir.Path(), options);
    CtlProgram ctl({"--port", sim.Link(), "upgrade", firmware.string()}, dir.Path(), {}, true);
    ASSERT_TRUE(ctl.WaitForLineWith("phase: Uploading")) << ctl.Output();
    ctl.Signal(SIGINT);
    ASSERT_TRUE(ctl.WaitForLineWith(GetParam().question)) << ctl.Output();
    ctl.Signal(SIGINT);
    while (ctl.WaitForLine()) {
    }
    const int status = ctl.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << ctl.Output();
    EXPECT_EQ(WEXITSTATUS(status), 1) << ctl.Output();
    const std::string& said = ctl.Output();
    EXPECT_EQ(said.find(GetParam().wrongQuestion), std::string::npos) << said;
    EXPECT_NE(said.find(GetParam().ending), std::string::npos) << said;
    EXPECT_EQ(said.find("HVX_E_TX_FAILED"), std::string::npos) << said;
    EXPECT_EQ(said.find("check the port"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Families, AbortedFamilyTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) { return info.param.name; });

TEST_F(InterruptedUpgradeTest, ABrokenPipeDoesNotStopIt) {
    auto ctl = StartUpgrade();
    ctl->CloseOutput();   // as "hvx5170ctl upgrade FILE 2>&1 | head" does
    const int status = ctl->Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileBytes(received), FileBytes(firmware));
}

}  // namespace
