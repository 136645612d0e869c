// The hvx5170-sim program over a real pseudo-terminal, reached through the
// project's serial link exactly as the utility reaches a module.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "protocol/hvx_handler.h"
#include "session/hvx_app_core.h"
#include "tests/support/module_answer.h"
#include "tests/support/programs.h"
#include "tests/support/scratch_dir.h"

namespace {

// One wide character for each byte, which suits ASCII paths.
std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }

class Port : public Hvx5170UtilAppCore {};

TEST(Program, EverySettingReadsThroughTheSerialLink) {
    SimProcess sim({"--steady"});
    Port port;
    ASSERT_EQ(port.OpenComPort(Wide(sim.LinePath())), 0);
    for (const HvxSettingInfo& row : HvxSettingsCatalogue()) {
        const std::int32_t size = HvxSettingSize(row.category, row.setting);
        if (row.category == 0x80 || row.category == 0x86) continue;   // a 5130's, a 5150's
        // Failures name the row in decimal, so category 0x92 shows as 146. The reads in the loop
        // use EXPECT, and one bad row does not hide the rest.
        SCOPED_TRACE(std::to_string(row.category) + "/" + std::to_string(row.setting));
        // Rows of 0x92 go through the 64-bit call, which takes no category. Of the others, those
        // longer than four bytes are passed over, as value could not hold them.
        if (row.category == 0x92) {
            std::uint64_t value = 0;
            EXPECT_EQ(HvxGetSetting64(row.setting, &value), HVX_OK);
        } else if (size <= 4) {
            std::uint32_t value = 0;
            EXPECT_EQ(HvxGetSetting(row.category, row.setting, &value), HVX_OK);
        }
    }
    // One more read after the whole catalogue shows that the line still answers; 5170 is the type
    // the program takes when no --type is given.
    std::uint32_t type = 0;
    ASSERT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK);
    EXPECT_EQ(type, 5170u);
}

TEST(Program, HangUpBringsANewLineBehindTheLink) {
    const ScratchDir dir("sim");
    const std::string link = dir / "link";
    // The fault strikes the second request: the first read below succeeds, the second must fail.
    SimProcess sim({"--steady", "--link", link, "--reboot-ms", "200", "--fault", "hangup@2"});
    const std::string first = sim.LinePath();
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), first);
    Port port;
    ASSERT_EQ(port.OpenComPort(Wide(link)), 0);
    std::uint32_t value = 0;
    ASSERT_EQ(HvxGetSetting(0x01, 5, &value), HVX_OK);
    EXPECT_NE(HvxGetSetting(0x01, 5, &value), HVX_OK);
    port.CloseComPort();
    // The new line's path is awaited before the link is examined, since until then the link may
    // still name the old terminal. It is not compared with the first path, because the system may
    // give a freed terminal number out again.
    const std::string second = sim.ReadLine().value_or("");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), second);
    ASSERT_EQ(port.OpenComPort(Wide(link)), 0);
    EXPECT_EQ(HvxGetSetting(0x01, 5, &value), HVX_OK);
    EXPECT_EQ(value, 5170u);
}

class Signals : public testing::TestWithParam<int> {};

TEST_P(Signals, EndTheProgramCleanlyAndRemoveTheLink) {
    const ScratchDir dir("sim");
    const std::string link = dir / "link";
    SimProcess sim({"--link", link});
    // Without this check, a link that was never made would pass for one removed at the end.
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(sim.Stop(GetParam()), 0);
    // is_symlink looks at the link itself, so one left pointing at a vanished terminal still
    // counts as present.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(Program, Signals, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGINT    ? std::string("SIGINT")
                                    : info.param == SIGTERM ? std::string("SIGTERM")
                                                            : "Signal" + std::to_string(info.param);
                         });

class LogLines : public testing::TestWithParam<std::vector<std::string>> {};

// Both lines are in the log by the time the reply has come, paced or not:
// a reader who has the reply may read the log at once.
TEST_P(LogLines, OneForEachRequestAndReplyOnceTheReplyHasCome) {
    const ScratchDir dir("sim");
    const std::string log = dir / "log";
    std::vector<std::string> args = GetParam();
    // Added to a copy of the case's own arguments, so each speed runs with the same steady signal
    // and log.
    args.insert(args.end(), {"--steady", "--log", log});
    SimProcess sim(args);
    Port port;
    ASSERT_EQ(port.OpenComPort(Wide(sim.LinePath())), 0);
    std::uint32_t value = 0;
    ASSERT_EQ(HvxGetSetting(0x01, 5, &value), HVX_OK);

    // The simulator is still running here, so the lines have to have reached the file and not just
    // a buffer.
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Exactly two lines, so opening the port must not send a request of its own.
    ASSERT_EQ(lines.size(), 2u);
    // The request asks for category 01, setting 05. Its characters 600105r add up to 0x19E, and
    // the checksum 62 brings that to 0x200, whose low byte is zero.
    EXPECT_NE(lines[0].find("02 36 30 30 31 30 35 72 36 32 03"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(".600105r62."), std::string::npos) << lines[0];
    // 1432 in hex is 5170, the module type.
    EXPECT_NE(lines[1].find("600105R00001432"), std::string::npos) << lines[1];

    // The log reader takes each frame's characters as they crossed the line:
    // the wire time of a run is counted from them.
    const std::vector<LoggedFrame> frames = SimLog(log).Frames();
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<std::uint8_t> request = {0x02, '6', '0', '0', '1', '0', '5', 'r', '6', '2', 0x03};
    EXPECT_EQ(frames[0].bytes, request);
    std::string shown(frames[1].bytes.begin(), frames[1].bytes.end());
    // The log's text column shows STX and ETX as dots; the same change is made here before the two
    // are compared.
    for (char& c : shown) c = c == 0x02 || c == 0x03 ? '.' : c;
    EXPECT_EQ(shown, frames[1].text);
    // The count covers both directions: 11 characters of request and 19 of reply make 30.
    EXPECT_EQ(SimLog(log).Characters(), request.size() + frames[1].bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Program, LogLines,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--baud", "9600"},
                                         std::vector<std::string>{"--baud", "256000"}),
                         [](const auto& info) {
                             // Index 1 is the speed that follows "--baud", so the empty list needs
                             // a name of its own.
                             return info.param.empty() ? std::string("Unpaced") : "Baud" + info.param[1];
                         });

// The closing line of a paced simulator's log: how late, on its own clock,
// the replies' last characters and every write's last character went out.
struct Pacing {
    unsigned replies = 0;
    unsigned writes = 0;
    // -1 means not read, and would fail the tests' checks for lateness of at least zero.
    double leastUs = -1;
    double medianUs = -1;
    double writeLeastUs = -1;
};

std::optional<Pacing> PacingOf(const std::string& logPath) {
    std::ifstream in(logPath);
    std::string last;
    // The figures stand on the closing line, so the simulator must have been stopped before the
    // log is read.
    for (std::string line; std::getline(in, line);) last = line;
    const auto at = last.find(" pacing: ");
    // A log without the line is a valid answer, the one an unpaced run gives. A line that is there
    // but does not parse is reported as a failure below.
    if (at == std::string::npos) return std::nullopt;
    Pacing pacing;
    // Read only because the format has to be matched through to its last figure; they are not
    // returned.
    double p90 = 0, p99 = 0, most = 0;
    if (std::sscanf(last.c_str() + at,
                    " pacing: replies %u writes %u last-character-late-us min %lf median %lf p90 %lf p99 %lf max %lf "
                    "write-late-us min %lf",
                    &pacing.replies, &pacing.writes, &pacing.leastUs, &pacing.medianUs, &p90, &p99, &most,
                    &pacing.writeLeastUs) != 8) {
        ADD_FAILURE() << "unreadable: " << last;
        return std::nullopt;
    }
    return pacing;
}

struct PacingCase {
    const char* name;
    std::vector<std::string> args;
    unsigned mostWritesPerReply;   // 0: not paced
};

class PacingLine : public testing::TestWithParam<PacingCase> {};

// A paced simulator's log ends with how late its replies' last characters
// went out, on its own clock: never before the line allows (late >= 0), nor
// any write's characters; one write at least per reply, no more than one per
// character, or per group of the receive FIFO.
TEST_P(PacingLine, EndsAPacedLogAndNeverShowsAnEarlyReply) {
    const ScratchDir dir("sim");
    const std::string log = dir / "log";
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"--steady", "--log", log});
    SimProcess sim(args);
    {
        // The port lives in its own block, so that it is gone before the simulator is stopped.
        Port port;
        ASSERT_EQ(port.OpenComPort(Wide(sim.LinePath())), 0);
        std::uint32_t value = 0;
        // Three exchanges, which the closing line must count as three replies.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(HvxGetSetting(0x01, 5, &value), HVX_OK);
    }
    ASSERT_EQ(sim.Stop(), 0);

    const std::optional<Pacing> pacing = PacingOf(log);
    // Without pacing there is nothing to measure, and the log must not claim otherwise.
    if (GetParam().mostWritesPerReply == 0) {
        EXPECT_FALSE(pacing.has_value());
        return;
    }
    ASSERT_TRUE(pacing.has_value()) << SimLog(log).Text();
    EXPECT_EQ(pacing->replies, 3u);
    EXPECT_GE(pacing->writes, 3u);
    // At one write per character this allows 3 * 19 = 57 writes. With a trigger level of 8, a
    // reply goes out as 8, 8 and 3 characters, so 3 writes each and 9 in all.
    EXPECT_LE(pacing->writes, 3u * GetParam().mostWritesPerReply);
    // The least lateness is checked, so a single early reply among the three is enough to fail.
    EXPECT_GE(pacing->leastUs, 0.0);
    EXPECT_GE(pacing->writeLeastUs, 0.0);
}

// 19-character replies.
INSTANTIATE_TEST_SUITE_P(Program, PacingLine,
                         testing::Values(PacingCase{"Unpaced", {}, 0},
                                         PacingCase{"Baud9600", {"--baud", "9600"}, 19},
                                         PacingCase{"Baud256000", {"--baud", "256000"}, 19},
                                         PacingCase{"Baud256000Fifo8", {"--baud", "256000", "--fifo-trigger", "8"}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Program, StoredSettingsSurviveARestartOfTheProgram) {
    const ScratchDir dir("sim");
    const std::string state = dir / "state";
    {
        SimProcess sim({"--steady", "--state", state});
        Port port;
        ASSERT_EQ(port.OpenComPort(Wide(sim.LinePath())), 0);
        ASSERT_EQ(HvxSetSetting(0x90, 3, 1150900), HVX_OK);
        ASSERT_EQ(HvxSetSetting(0x02, 4, 1), HVX_OK);
        port.CloseComPort();
    }
    // The first simulator and its port ended with the block above, so the values read below can
    // have come only through the state file.
    SimProcess sim({"--steady", "--state", state});
    Port port;
    ASSERT_EQ(port.OpenComPort(Wide(sim.LinePath())), 0);
    std::uint32_t value = 0;
    ASSERT_EQ(HvxGetSetting(0x90, 3, &value), HVX_OK);
    EXPECT_EQ(value, 1150900u);
    ASSERT_EQ(HvxGetSetting(0x02, 5, &value), HVX_OK);
    EXPECT_EQ(value, 4u);
}

// Globals, because ReadImage makes no use of its context argument.
std::vector<std::uint8_t> g_image;
std::size_t g_position = 0;

HvxResult ReadImage(void*, std::uint8_t* buffer, std::uint32_t count) {
    // A read beyond the end copies nothing and fails, so an engine asking for more than the image
    // holds ends the upgrade with an error.
    if (g_position + count > g_image.size()) return HVX_E_UPG_FILE_ERROR;
    std::memcpy(buffer, g_image.data() + g_position, count);
    g_position += count;
    return HVX_OK;
}

void NoProgress(void*, std::uint32_t, std::int32_t) {}

struct UpgradeCase {
    const char* name;
    std::vector<std::string> args;
    std::uint32_t updateType;
};

class Upgrades : public testing::TestWithParam<UpgradeCase> {};

TEST_P(Upgrades, ImageArrivesIntactOverThePseudoTerminal) {
    const ScratchDir dir("sim");
    const std::string imageOut = dir / "image";
    std::vector<std::string> args = GetParam().args;
    // The short reboot time keeps the case that restarts the module quick.
    for (const char* arg : {"--steady", "--reboot-ms", "100", "--image-out"}) args.push_back(arg);
    args.push_back(imageOut);
    SimProcess sim(args);
    Port port;
    ASSERT_EQ(port.OpenComPort(Wide(sim.LinePath())), 0);
    // Type 2 needs the 5170 in upgrade mode, and the change makes it reboot. The upload must wait
    // until it answers again, or its first requests would meet a module that is still down.
    if (GetParam().updateType == 2) {
        ASSERT_EQ(HvxSetSetting(0x85, 1, 1), HVX_OK);
        ASSERT_TRUE(AnswersAgain()) << "no answer after the mode change's reboot";
    }
    // 5000 bytes are four full parts of 1024 and a last one of 904.
    g_image.resize(5000);
    // As 7 is odd, each run of 256 bytes holds every byte value once, so STX and ETX occur in the
    // data too.
    for (std::size_t i = 0; i < g_image.size(); ++i) g_image[i] = static_cast<std::uint8_t>(i * 7);
    // The position is left over from the case before and must go back to the start.
    g_position = 0;
    ASSERT_EQ(HvxUpgradeFirmware(static_cast<std::int32_t>(g_image.size()), GetParam().updateType,
                                 &ReadImage, &NoProgress),
              HVX_OK);
    std::ifstream in(imageOut, std::ios::binary);
    const std::vector<std::uint8_t> received{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(received == g_image) << received.size() << " bytes received";
}

INSTANTIATE_TEST_SUITE_P(
    Program, Upgrades,
    testing::Values(UpgradeCase{"Type2Of5170AfterItsModeChange", {"--type", "5170"}, 2},
                    UpgradeCase{"Type1Of5130InHex", {"--type", "5130", "--firmware", "13"}, 1},
                    UpgradeCase{"Type3Of5150", {"--type", "5150"}, 3}),
    [](const testing::TestParamInfo<UpgradeCase>& info) { return std::string(info.param.name); });

TEST(Program, PacedLineTakesAtLeastTheWireTime) {
    SimProcess sim({"--steady", "--baud", "9600"});
    Port port;
    ASSERT_EQ(port.OpenComPort(Wide(sim.LinePath())), 0);
    std::uint32_t value = 0;
    // Taken after the port is open, so that only the exchange is timed. The 300 bits need 31250
    // microseconds at 9600 baud; there is no upper limit, since a busy host may take longer.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(HvxGetSetting(0x01, 5, &value), HVX_OK);
    // 11 request and 19 reply characters of 10 bits at 9600 baud.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(30 * 10 * 1'000'000 / 9600));
}

class PacedReply : public testing::TestWithParam<unsigned> {};

// On a paced line the reply reaches its reader as the host's UART hands it
// over: in whole groups of its receive FIFO's trigger level (a character at
// a time without one), none before its last character has crossed the line
// after the request's, and the reply's tail at its own time rather than at
// the next group's (the simulator's own lateness count: a tail held back to
// a group's end would be 5 characters late).
TEST_P(PacedReply, ComesInWholeGroupsNeverEarlyAndEndsOnItsTime) {
    const unsigned group = GetParam();
    const ScratchDir dir("sim");
    const std::string log = dir / "log";
    // At 2400 baud a character takes about 4 ms, long enough for early groups to be told apart on
    // an ordinary host.
    SimProcess sim({"--steady", "--baud", "2400", "--fifo-trigger", std::to_string(group), "--log", log});
    const std::string& path = sim.LinePath();
    // Opened directly rather than through Port, so that each read can be seen and timed. O_NOCTTY
    // keeps the terminal from becoming the test's controlling one.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    termios raw{};
    ASSERT_EQ(tcgetattr(fd, &raw), 0);
    // In its default mode a terminal holds input back until a line end and may echo it; raw mode
    // passes characters on as they come.
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &raw), 0);
    // Two literals, because a hex escape takes in every hex digit after it: "\x02600105" would be
    // read as one escape.
    const std::string request = "\x02" "600105r62\x03";
    // Integer division gives 4166 microseconds rather than 4166.7, so the bound errs on the
    // lenient side.
    const auto charTime = std::chrono::microseconds(10 * 1'000'000 / 2400);
    for (int exchange = 0; exchange < 3; ++exchange) {
        // Taken before the write, so the measured time cannot be shorter than the exchange itself.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        std::string reply;
        std::string reads;
        // ETX ends the reply; the test for empty comes first because back() needs at least one
        // character.
        while (reply.empty() || reply.back() != '\x03') {
            pollfd readable{fd, POLLIN, 0};
            // The ten-second limit turns a reply that stops halfway into a failure instead of a
            // hang.
            ASSERT_EQ(poll(&readable, 1, 10'000), 1) << "the reply stopped after " << reply;
            char buffer[64];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            ASSERT_GT(got, 0);
            reply.append(buffer, static_cast<std::size_t>(got));
            reads += " " + std::to_string(reply.size());
            // The total is checked and not the size of one read, because a late reader may get
            // several groups at once. For a group of 8 the totals may be 8, 16 and 19; for 64 only
            // 19.
            EXPECT_TRUE(reply.size() % group == 0 || reply.back() == '\x03') << "reads ended at" << reads;
            // Characters of the request count as well: the first group of 8 may not come before 11
            // + 8 = 19 character times, 79154 microseconds.
            EXPECT_GE(std::chrono::steady_clock::now() - start,
                      charTime * static_cast<long>(request.size() + reply.size()))
                << "characters up to " << reply.size() << " came early";
        }
        EXPECT_EQ(reply.size(), 19u) << reply;
    }
    close(fd);
    // Stopping the program completes the log with its pacing line, which is read next.
    ASSERT_EQ(sim.Stop(), 0);

    const std::optional<Pacing> pacing = PacingOf(log);
    ASSERT_TRUE(pacing.has_value()) << SimLog(log).Text();
    EXPECT_EQ(pacing->replies, 3u);
    EXPECT_GE(pacing->leastUs, 0.0);
    EXPECT_GE(pacing->writeLeastUs, 0.0);
    // Two character times, 8332 microseconds, leave room for a slow host yet lie below the 5
    // characters of a held-back tail. The median lets one delayed reply out of three pass.
    EXPECT_LT(pacing->medianUs, 2.0 * static_cast<double>(charTime.count()));
}

// One character at a time, a 16550A's default trigger level, a level that
// leaves a short tail of the 19 characters, and one above the whole reply.
INSTANTIATE_TEST_SUITE_P(Program, PacedReply, testing::Values(1u, 8u, 5u, 64u),
                         [](const auto& info) { return "Fifo" + std::to_string(info.param); });

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int status;
};

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, ExitStatus) {
    // Status 2 stands for arguments the program refuses, 0 for a request for help.
    EXPECT_EQ(RunSimulator(GetParam().args).exitCode, GetParam().status);
}

// The two trigger cases lie just outside the range: the tests above run with 1 and 64, so 0 and 65
// are the nearest values to refuse. Mode 1 is accepted for a 5170 but not for a 5150, so the check
// depends on both options together.
INSTANTIATE_TEST_SUITE_P(
    Program, Usage,
    testing::Values(UsageCase{"Help", {"--help"}, 0},
                    UsageCase{"UnknownOption", {"--colour"}, 2},
                    UsageCase{"BadFault", {"--fault", "explode@1"}, 2},
                    UsageCase{"BadType", {"--type", "5160"}, 2},
                    UsageCase{"UpgradeModeOfA5150", {"--type", "5150", "--mode", "1"}, 2},
                    UsageCase{"MissingValue", {"--reboot-ms"}, 2},
                    UsageCase{"FifoTriggerZero", {"--fifo-trigger", "0"}, 2},
                    UsageCase{"FifoTriggerAboveAFifo", {"--fifo-trigger", "65"}, 2},
                    UsageCase{"UnknownSignal", {"--signal", "wobble"}, 2},
                    UsageCase{"SweepPeriodTooShort", {"--signal", "sweep:0.05"}, 2},
                    UsageCase{"SweepPeriodTooLong", {"--signal", "sweep:3601"}, 2},
                    UsageCase{"SweepPeriodNotANumber", {"--signal", "sweep:fast"}, 2},
                    UsageCase{"SweepWithoutColon", {"--signal", "sweep5"}, 2}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST(Program, HelpNamesEveryOption) {
    const std::string text = RunSimulator({"--help"}).out;
    for (const char* option : {"--type", "--subtype", "--firmware", "--hardware", "--bootloader",
                               "--serial", "--date", "--mode", "--steady", "--signal", "sweep", "--seed", "--state",
                               "--image-out", "--reboot-ms", "--link", "--baud", "--fifo-trigger", "--log",
                               "--fault", "no-reply", "checksum", "busy", "error", "delay",
                               "noise", "late", "hangup"}) {
        // The words are looked for anywhere in the text, and EXPECT lets one run list every word
        // that is missing.
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}

}  // namespace
