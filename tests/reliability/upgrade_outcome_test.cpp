// A module that stops answering, stops making progress, or reports that
// programming or verification failed: the upgrade ends with its text and code
// (the polls at their bounds), and a fresh upgrade then runs from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "panels/upgrade_panel.h"
#include "tests/reliability/connected_line.h"
#include "tests/reliability/line_view.h"
#include "tests/reliability/processes.h"
#include "tests/reliability/tampered_line.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Kind = ReplyChange::Kind;

// Both bounds are in milliseconds. The test compares elapsed time with them only from below, so a
// slow machine cannot fail a row by taking longer.
constexpr std::uint32_t kSilenceMs = 400;
constexpr std::uint32_t kLoopMs = 1200;

// Which poll limit a row is expected to run into. With None the elapsed time is not checked.
enum class Bound { None, Silence, Loop };

// One row: the module to simulate, the change made to its replies, and how the upgrade must end.
// The module options also choose the route, since the test compares them with k5170 and k5130.
struct Outcome {
    const char* name;
    std::vector<std::string> module;
    ReplyChange change;
    HvxResult code;
    Bound bound;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const Outcome& row, std::ostream* out) { *out << row.name; }

// These lists must stay above kOutcomes, which copies them while the file's globals are
// initialized in order of definition.
const std::vector<std::string> k5130 = {"--type", "5130", "--firmware", "13"};
const std::vector<std::string> k5170 = {"--type", "5170", "--mode", "1"};
const std::vector<std::string> k5150 = {"--type", "5150"};

// The same reply can end an upgrade in different ways: for the 5150 at {0x86, 3}, value 7 fails at
// once with HVX_E_UPG_FAILED, value 1 polls on until the loop bound, and silence ends at the
// silence bound. A Busy answer still counts as an answer, so Hvx5170EraseAnswersBusy expects Loop
// and not Silence.
const Outcome kOutcomes[] = {
    {"Hvx5130ReportsError", k5130, {0x80, 6, Kind::Value, 1}, HVX_E_UPG_FAILED, Bound::None},
    {"Hvx5130ProgressStops", k5130, {0x80, 5, Kind::Value, 30}, HVX_E_TIME_OUT, Bound::Loop},
    {"Hvx5130ProgressUnanswered", k5130, {0x80, 5, Kind::Silence, 0}, HVX_E_TIME_OUT, Bound::Silence},
    {"Hvx5170EraseStaysBusy", k5170, {0x01, 12, Kind::Value, 1}, HVX_E_TIME_OUT, Bound::Loop},
    {"Hvx5170EraseAnswersBusy", k5170, {0x01, 12, Kind::Busy, 0}, HVX_E_TIME_OUT, Bound::Loop},
    {"Hvx5170EraseUnanswered", k5170, {0x01, 12, Kind::Silence, 0}, HVX_E_TIME_OUT, Bound::Silence},
    {"Hvx5170VerifyFails", k5170, {0x85, 4, Kind::Value, 0}, HVX_E_UPG_VERIFY_FAILED, Bound::None},
    {"Hvx5150ReportsError", k5150, {0x86, 3, Kind::Value, 7}, HVX_E_UPG_FAILED, Bound::None},
    {"Hvx5150StaysProgramming", k5150, {0x86, 3, Kind::Value, 1}, HVX_E_TIME_OUT, Bound::Loop},
    {"Hvx5150StatusUnanswered", k5150, {0x86, 3, Kind::Silence, 0}, HVX_E_TIME_OUT, Bound::Silence},
};

class UpgradeOutcomeTest : public ::testing::TestWithParam<Outcome> {
protected:
    void SetUp() override { HvxSetPollLimits({.silenceMs = kSilenceMs, .loopMs = kLoopMs, .clock = nullptr}); }
    // Replaces the short limits with value-initialized ones, so that they do not carry over into
    // later tests.
    void TearDown() override { HvxSetPollLimits({}); }
};

// The engine's procedure alone, for the modules that the dialog's upgrade
// panel (made for the 5170) does not serve.
std::ifstream* g_file = nullptr;

// Ignores its context pointer and reads from g_file, so EngineUpgrade must set that first. A short
// read is an error: if 256 bytes are asked for and 100 remain, gcount is 100 and the result is
// HVX_E_UPG_FILE_ERROR.
HvxResult ReadFirmware(void*, std::uint8_t* buffer, std::uint32_t count) {
    g_file->read(reinterpret_cast<char*>(buffer), count);
    return g_file->gcount() == static_cast<std::streamsize>(count) ? HVX_OK : HVX_E_UPG_FILE_ERROR;
}

void IgnoreProgress(void*, std::uint32_t, std::int32_t) {}

// Opens the file anew on each call, so a second attempt reads from byte 0. g_file points at the
// local stream, so ReadFirmware may run only during this call.
HvxResult EngineUpgrade(const fs::path& firmware, std::uint32_t updateType) {
    std::ifstream file(firmware, std::ios::binary);
    g_file = &file;
    return HvxUpgradeFirmware(static_cast<std::int32_t>(fs::file_size(firmware)), updateType, &ReadFirmware,
                              &IgnoreProgress);
}

TEST_P(UpgradeOutcomeTest, EndsWithItsTextAndCodeAndCanStartAgain) {
    const Outcome& outcome = GetParam();
    ScratchDir dir;
    const fs::path imageOut = dir.Path() / "image.out";
    const fs::path firmware = dir.Path() / "firmware.hvx";
    WriteImage(firmware, 2500);
    std::vector<std::string> options = outcome.module;
    options.insert(options.end(), {"--image-out", imageOut.string()});
    SimProgram sim(dir.Path(), options);

    TamperedApp app;
    LineView view;
    view.portBox = sim.PortName();
    OpenWhenPresent(app, sim.PortName());
    app.m_portName = sim.PortName();
    view.firmwareFile = firmware.string();
    UpgradePanel panel(app, view);
    panel.OnSelect();
    const bool throughPanel = outcome.module == k5170;
    // Used only on the route without the panel: 5130 rows pass 1 and 5150 rows pass 3.
    const std::uint32_t updateType = outcome.module == k5130 ? 1 : 3;

    // Set only after the port is open and the panel selected, so that those steps see unaltered
    // replies.
    app.change = outcome.change;
    const auto start = Clock::now();
    if (throughPanel) {
        panel.OnUpgrade();
        EXPECT_EQ(view.Status(), L"Error while upgrading firmware");
        // Comparing the whole list also demands that the error was reported exactly once.
        EXPECT_EQ(view.errors, std::vector<HvxResult>{outcome.code}) << sim.Log();
    } else {
        EXPECT_EQ(EngineUpgrade(firmware, updateType), outcome.code) << sim.Log();
    }
    const auto elapsed = Clock::now() - start;
    // A loop row that gave up at the silence bound, after about 400 ms, would fail here because
    // 1200 ms are required.
    if (outcome.bound == Bound::Loop) {
        EXPECT_GE(elapsed, std::chrono::milliseconds(kLoopMs));
    }
    if (outcome.bound == Bound::Silence) {
        EXPECT_GE(elapsed, std::chrono::milliseconds(kSilenceMs));
    }

    // The module answers properly again: the same file goes up from the start.
    app.change.reset();
    // The first attempt left its error in this list, which must be empty after the second.
    view.errors.clear();
    // Without this, an image left by the first attempt could satisfy the comparison at the end.
    fs::remove(imageOut);
    if (throughPanel) {
        panel.OnUpgrade();
        EXPECT_EQ(view.Status(), L"Firmware uploaded") << sim.Log();
        EXPECT_TRUE(view.errors.empty());
    } else {
        EXPECT_EQ(EngineUpgrade(firmware, updateType), HVX_OK) << sim.Log();
    }
    EXPECT_EQ(FileBytes(imageOut), FileBytes(firmware));
}

INSTANTIATE_TEST_SUITE_P(Modules, UpgradeOutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<Outcome>& info) { return info.param.name; });

}  // namespace
