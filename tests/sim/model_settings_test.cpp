// The simulated module through the engine: writes, the receiver's response to
// tuning, noise, modes and reboots, flash and its state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "protocol/hvx_handler.h"
#include "tools/sim/loopback.h"
#include "tools/sim/sim_model.h"

namespace {

// Runs the simulated module behind the real engine calls and checks how settings, receiver
// reports, modes and flash depend on one another. Line owns a model and its loopback and registers
// it, after which the Hvx functions reach that model without being told which one. Tests write
// settings, move the simulated clock with Advance where a lock or a reboot takes time, and read
// back through Get. Values not stored in flash are lost at a reboot, and a state file carries the
// stored ones from one model to the next.
struct Line {
    HvxSimModel model;
    // Keeps a reference to the model, so it must stay declared after it: members are constructed
    // in the order of their declaration.
    HvxSimLoopback loopback{model};
    explicit Line(HvxSimOptions options) : model(std::move(options)) { loopback.Register(); }

    // Widens every reading to 64 bits so that one table can hold both sizes. A failed call is
    // reported with its setting and the test goes on.
    std::uint64_t Get(std::uint32_t category, std::uint32_t setting) {
        // The eight-byte settings of category 0x92 have their own call, which takes no category;
        // the others fit the 32-bit one.
        if (category == 0x92 && HvxSettingSize(category, setting) == 8) {
            std::uint64_t value = 0;
            EXPECT_EQ(HvxGetSetting64(setting, &value), HVX_OK) << category << "/" << setting;
            return value;
        }
        std::uint32_t value = 0;
        EXPECT_EQ(HvxGetSetting(category, setting, &value), HVX_OK) << category << "/" << setting;
        return value;
    }
};

std::string TempPath(const std::string& name) {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string testName = test->name();
    // A parameterised name such as "AreCheckedBeforeUse/Good" would otherwise point into a
    // directory. With the name in the path, the rows of a table do not share a file.
    std::replace(testName.begin(), testName.end(), '/', '_');   // parameterised names
    return testing::TempDir() + "/sim_" + testName + "_" + name;
}

struct WriteCase {
    const char* name;
    std::uint32_t category;
    std::uint32_t setting;
    std::int32_t value;
    HvxResult result;
    // For a refused write this is the value from before it, which shows that a refusal changes
    // nothing.
    std::uint32_t readBack;
};

class Writes : public testing::TestWithParam<WriteCase> {};

TEST_P(Writes, TakeOrRefuseTheValue) {
    Line line(HvxSimOptions{.steady = true});
    const WriteCase& c = GetParam();
    EXPECT_EQ(HvxSetSetting(c.category, c.setting, c.value), c.result);
    EXPECT_EQ(line.Get(c.category, c.setting), c.readBack);
}

// Several rows come in pairs on either side of a limit: LNB voltage 3 is taken and 4 refused,
// tuner mode 4 is taken and 5 refused. The refused rows also pin the defaults, such as 1150000 for
// the frequency and 27500000 for the symbol rate, on which later tests rely.
INSTANTIATE_TEST_SUITE_P(
    Module, Writes,
    testing::Values(WriteCase{"I2cAddress", 0x01, 9, 0x3A, HVX_OK, 0x3A},
                    WriteCase{"I2cAddressBeyondSevenBits", 0x01, 9, 0x80, HVX_E_ERROR_REPLY, 0x60},
                    WriteCase{"VolatileStorage", 0x02, 3, 1, HVX_OK, 1},
                    WriteCase{"VolatileStorageTwo", 0x02, 3, 2, HVX_E_ERROR_REPLY, 0},
                    WriteCase{"Frequency", 0x90, 3, 1278000, HVX_OK, 1278000},
                    WriteCase{"FrequencyAboveTheBand", 0x90, 3, 2150001, HVX_E_ERROR_REPLY, 1150000},
                    WriteCase{"SymbolRate", 0x90, 5, 22000000, HVX_OK, 22000000},
                    WriteCase{"SymbolRateZero", 0x90, 5, 0, HVX_E_ERROR_REPLY, 27500000},
                    WriteCase{"LnbVoltage", 0x90, 10, 3, HVX_OK, 3},
                    WriteCase{"LnbVoltageFour", 0x90, 10, 4, HVX_E_ERROR_REPLY, 2},
                    WriteCase{"TunerModeFour", 0x90, 14, 4, HVX_OK, 4},
                    WriteCase{"TunerModeFive", 0x90, 14, 5, HVX_E_ERROR_REPLY, 3},
                    WriteCase{"TunerBandwidth", 0x90, 15, 72, HVX_OK, 72},
                    WriteCase{"TunerBandwidthTooNarrow", 0x90, 15, 4, HVX_E_ERROR_REPLY, 36},
                    WriteCase{"TypeIsReadOnly", 0x01, 5, 5130, HVX_E_ERROR_REPLY, 5170},
                    WriteCase{"FlashCountIsReadOnly", 0x02, 5, 0, HVX_E_ERROR_REPLY, 3},
                    WriteCase{"LockIsReadOnly", 0x91, 1, 0, HVX_E_ERROR_REPLY, 1}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

struct Setting {
    std::uint32_t category;
    std::uint32_t setting;
    // 64 bits wide for the ratios of category 0x92; values used as writes are narrowed to 32 bits
    // and must fit.
    std::uint64_t value;
};

struct TuningCase {
    const char* name;
    // Applied in order on top of the default tuning, so a row lists only what it changes.
    std::vector<Setting> writes;
    std::vector<Setting> expected;
};

class Tuning : public testing::TestWithParam<TuningCase> {};

TEST_P(Tuning, DecidesWhatTheReceiverReports) {
    Line line(HvxSimOptions{.steady = true});
    for (const Setting& w : GetParam().writes) {
        // Stops at a refused write, since the expectations would then be checked against a
        // different tuning.
        ASSERT_EQ(HvxSetSetting(w.category, w.setting, static_cast<std::int32_t>(w.value)), HVX_OK);
    }
    for (const Setting& e : GetParam().expected) {
        EXPECT_EQ(line.Get(e.category, e.setting), e.value)
            << "setting 0x" << std::hex << e.category << "/" << std::dec << e.setting;
    }
}

// Reported in place of a measurement when there is none, as after a lost lock.
constexpr std::uint64_t kNone = 0x80000000u;
// The same marker in an eight-byte setting: 0x80000000 as a negative 32-bit number, sign-extended
// to 64 bits. Comparing with kNone would fail, because its upper half is zero.
constexpr std::uint64_t kRatioNone = 0xFFFFFFFF80000000u;
// One above kRatioNone: the measurement does not exist for the standard in use, which differs from
// having no value at the moment.
constexpr std::uint64_t kRatioNotApplicable = 0xFFFFFFFF80000001u;
constexpr std::uint64_t kPreLdpcNotApplicable = 0xFFFFFFFF80000002u;

// Lock needs frequency, symbol rate, voltage, LNB power and bandwidth to agree. A bandwidth of 40
// is reported as 40000000, whereas 20 would be less than the symbol rate of 27500000 and loses
// lock. 1150000 is lost at voltage 0, while 1278000 is found at 0 and at 1. Signed readings appear
// as unsigned: 0xFFFFFEA0 is -352 with a signal and 0xFFFFFDA8 is -600 with the LNB off.
INSTANTIATE_TEST_SUITE_P(
    Module, Tuning,
    testing::Values(
        TuningCase{"DefaultsLockDvbS2",
                   {},
                   {{0x91, 1, 1}, {0x91, 2, 1150000}, {0x91, 3, 33000000}, {0x91, 4, 3},
                    {0x91, 5, 3}, {0x91, 6, 20}, {0x91, 7, 1}, {0x91, 8, 2}, {0x91, 9, 1},
                    {0x91, 10, 27500000}, {0x91, 11, 61117647},
                    {0x92, 1, 0xFFFFFEA0u}, {0x92, 2, 123}, {0x92, 7, kRatioNotApplicable},
                    {0x92, 10, std::uint64_t{1} << 54}, {0x92, 12, 0},
                    {0x94, 1, 5}, {0x94, 4, 0x01175000}, {0x94, 5, 0x0192}, {0x94, 6, 1},
                    {0x94, 9, 1}, {0x94, 10, 2}, {0x94, 11, 0x0275000}, {0x94, 12, 3}}},
        TuningCase{"BandwidthModeReportsTheTunerBandwidth",
                   {{0x90, 14, 1}, {0x90, 15, 40}},
                   {{0x91, 1, 1}, {0x91, 3, 40000000}}},
        TuningCase{"BandwidthTooNarrowLosesLock",
                   {{0x90, 14, 1}, {0x90, 15, 20}},
                   {{0x91, 1, 0}, {0x91, 3, 0}, {0x91, 10, 0}, {0x91, 11, 0}, {0x92, 2, kNone},
                    {0x92, 10, kRatioNone}, {0x94, 1, 0}, {0x94, 2, 0}}},
        TuningCase{"ManualDvbSFindsTheVerticalTransponder",
                   {{0x90, 3, 1278000}, {0x90, 10, 0}, {0x90, 14, 2}},
                   {{0x91, 1, 1}, {0x91, 4, 1}, {0x91, 6, 35}, {0x91, 7, 0}, {0x91, 8, 0},
                    {0x91, 9, 2}, {0x91, 11, 38014706}, {0x92, 7, std::uint64_t{1} << 54},
                    {0x92, 10, kPreLdpcNotApplicable}, {0x92, 11, kRatioNotApplicable},
                    {0x94, 1, 4}, {0x94, 2, 1103}, {0x94, 3, 133}, {0x94, 4, 0}}},
        TuningCase{"AutomaticModeFindsEitherTransponder",
                   {{0x90, 14, 0}, {0x90, 3, 1278000}, {0x90, 10, 1}},
                   {{0x91, 1, 1}, {0x91, 4, 1}}},
        TuningCase{"ManualDvbS2NeedsTheSymbolRate",
                   {{0x90, 5, 22000000}},
                   {{0x91, 1, 0}, {0x91, 2, 1150000}}},
        TuningCase{"WrongPolarisationFindsNothing",
                   {{0x90, 10, 0}},
                   {{0x91, 1, 0}}},
        TuningCase{"LnbOffNoSignal",
                   {{0x90, 9, 0}},
                   {{0x91, 1, 0}, {0x92, 1, 0xFFFFFDA8u}, {0x92, 5, kNone}}}),
    [](const testing::TestParamInfo<TuningCase>& info) { return std::string(info.param.name); });

TEST(Receiver, RetuningDropsLockAndRegainsIt) {
    // Not steady, because a steady module would keep its lock through the retuning below.
    Line line(HvxSimOptions{.seed = 7});
    ASSERT_EQ(line.Get(0x91, 1), 1u);
    // Only 500 away from the default 1150000, so the same transponder is found again once the
    // clock has moved.
    ASSERT_EQ(HvxSetSetting(0x90, 3, 1150500), HVX_OK);
    EXPECT_EQ(line.Get(0x91, 1), 0u);
    EXPECT_EQ(line.Get(0x91, 11), kNone) << "bit rate not yet known";
    EXPECT_EQ(line.Get(0x92, 5), 0x80000001u) << "Eb/N0 not applicable while acquiring";
    line.loopback.Advance(1200);
    EXPECT_EQ(line.Get(0x91, 1), 1u);
    EXPECT_EQ(line.Get(0x94, 1), 5u);
}

TEST(Receiver, NoiseIsSmallAndRepeatableWithASeed) {
    // Builds a new line for each call, so the noise starts again from the seed and two runs can be
    // compared.
    auto snrs = [](std::uint64_t seed) {
        Line line(HvxSimOptions{.seed = seed});
        std::vector<std::int32_t> values;
        for (int i = 0; i < 20; ++i) values.push_back(static_cast<std::int32_t>(line.Get(0x92, 2)));
        return values;
    };
    const auto first = snrs(3);
    EXPECT_EQ(first, snrs(3));
    for (std::int32_t snr : first) {
        // The range is 3 either side of 123, the value a steady module reports for this setting.
        EXPECT_GE(snr, 120);
        EXPECT_LE(snr, 126);
    }
    // A count of 20 would mean that all readings equal the first, which the range check alone
    // would let through.
    EXPECT_NE(std::count(first.begin(), first.end(), first.front()), 20) << "no noise at all";
}

TEST(Receiver, SteadyModuleRepeatsItsValues) {
    Line line(HvxSimOptions{.steady = true});
    const std::uint64_t snr = line.Get(0x92, 2);
    const std::uint64_t ber = line.Get(0x92, 10);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(line.Get(0x92, 2), snr);
        EXPECT_EQ(line.Get(0x92, 10), ber);
    }
    ASSERT_EQ(HvxSetSetting(0x90, 3, 1150500), HVX_OK);
    EXPECT_EQ(line.Get(0x91, 1), 1u) << "a steady module keeps its lock when retuned";
}

TEST(Receiver, PinnedMeasurementsStay) {
    Line line(HvxSimOptions{.steady = true});
    // Set on the model directly, since a write over the line to a reported value is refused. The
    // receiver must not overwrite it when it works out its reports, which would normally give 5
    // for 0x94/1.
    line.model.SetValue(0x91, 11, 0x80000000u);
    line.model.SetValue(0x94, 1, 7);
    EXPECT_EQ(line.Get(0x91, 11), 0x80000000u);
    EXPECT_EQ(line.Get(0x94, 1), 7u);
}

TEST(Modes, ModeChangeAcknowledgesThenRebootsIntoTheNewMode) {
    Line line(HvxSimOptions{.moduleType = 5170, .steady = true, .rebootMs = 500});
    // The call succeeds because the answer is sent before the reboot begins; only the next request
    // meets silence.
    ASSERT_EQ(HvxSetSetting(0x85, 1, 1), HVX_OK);
    std::uint32_t value = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 5, &value), HVX_E_RX_FAILED) << "silent while rebooting";
    line.loopback.Advance(500);
    EXPECT_EQ(line.Get(0x85, 1), 1u);
    EXPECT_EQ(line.Get(0x02, 1), 1u);
    EXPECT_EQ(line.Get(0x01, 5), 5170u);
    EXPECT_EQ(line.Get(0x02, 5), 3u);
    // Tuning and receiver categories are refused in upgrade mode, while 0x01, 0x02 and 0x85 went
    // on answering above.
    for (std::uint32_t category : {0x90u, 0x91u, 0x92u, 0x94u, 0x03u}) {
        EXPECT_EQ(HvxGetSetting(category, 1, &value), HVX_E_ERROR_REPLY) << category;
    }
    // The way back is the same write with 0, accepted in upgrade mode, and it costs a second
    // reboot.
    ASSERT_EQ(HvxSetSetting(0x85, 1, 0), HVX_OK);
    line.loopback.Advance(500);
    EXPECT_EQ(line.Get(0x85, 1), 0u);
    EXPECT_EQ(line.Get(0x91, 1), 1u);
}

TEST(Modes, OnlyThe5170HasAFirmwareUpgradeMode) {
    for (std::uint32_t type : {5130u, 5150u}) {
        Line line(HvxSimOptions{.moduleType = type, .steady = true});
        std::uint32_t mode = 0;
        EXPECT_EQ(HvxGetSetting(0x85, 1, &mode), HVX_E_ERROR_REPLY) << type;
        EXPECT_EQ(HvxSetSetting(0x85, 1, 1), HVX_E_ERROR_REPLY) << type;
        // The receiver categories are refused in upgrade mode, so a lock reading of 1 proves the
        // refused write did not switch modes.
        EXPECT_EQ(line.Get(0x91, 1), 1u) << type << " stays in normal operation";
    }
}

TEST(Modes, RebootForgetsWhatWasNotStored) {
    Line line(HvxSimOptions{.steady = true, .rebootMs = 300});
    ASSERT_EQ(HvxSetSetting(0x01, 9, 0x3A), HVX_OK);
    // Stores the settings as they are now. The address written before it survives the reboot, the
    // frequency written after it returns to 1150000, and the count of flash writes goes from 3 to
    // 4.
    ASSERT_EQ(HvxSetSetting(0x02, 4, 1), HVX_OK);
    ASSERT_EQ(HvxSetSetting(0x90, 3, 1278000), HVX_OK);
    // Asks for the reboot. It has a result of its own, neither HVX_OK nor an error reply, so it
    // must not be checked like other writes.
    EXPECT_EQ(HvxSetSetting(0x03, 5, 1), HVX_REPLY_IGNORED);
    std::uint32_t value = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 9, &value), HVX_E_RX_FAILED);
    line.loopback.Advance(300);
    EXPECT_EQ(line.Get(0x01, 9), 0x3Au);
    EXPECT_EQ(line.Get(0x90, 3), 1150000u);
    EXPECT_EQ(line.Get(0x02, 5), 4u);
}

TEST(Flash, StoredSettingsSurviveARestart) {
    const std::string path = TempPath("state");
    // Removes what an earlier run may have left, or the first load would not start from an empty
    // flash.
    std::filesystem::remove(path);
    {
        // Lives in a scope of its own, so the second module can know the settings only from the
        // file.
        Line line(HvxSimOptions{.steady = true, .stateFile = path});
        // LoadState returns a value only on failure; an empty result means success.
        ASSERT_FALSE(line.model.LoadState().has_value()) << "a missing file is an empty flash";
        ASSERT_EQ(HvxSetSetting(0x90, 3, 1278000), HVX_OK);
        ASSERT_EQ(HvxSetSetting(0x90, 10, 0), HVX_OK);
        ASSERT_EQ(HvxSetSetting(0x90, 14, 0), HVX_OK);
        ASSERT_EQ(HvxSetSetting(0x02, 4, 1), HVX_OK);
        // Stored twice on purpose: the count must go from 3 to 5, one for each store, even when no
        // setting has changed in between.
        ASSERT_EQ(HvxSetSetting(0x02, 4, 1), HVX_OK);
        ASSERT_EQ(HvxSetSetting(0x01, 9, 0x3A), HVX_OK);   // not stored
    }
    Line line(HvxSimOptions{.steady = true, .stateFile = path});
    ASSERT_FALSE(line.model.LoadState().has_value());
    EXPECT_EQ(line.Get(0x90, 3), 1278000u);
    EXPECT_EQ(line.Get(0x90, 10), 0u);
    EXPECT_EQ(line.Get(0x02, 5), 5u);
    EXPECT_EQ(line.Get(0x01, 9), 0x60u);
    // The default tuning reports 3 here, so 1 shows that the receiver follows the loaded frequency
    // and mode.
    EXPECT_EQ(line.Get(0x91, 4), 1u) << "the loaded tuning is in effect";
}

TEST(Flash, AFlashThatCannotBeWrittenIsRefusedAndNotCounted) {
    // The slash is added after TempPath has replaced those in the test name, so it names a
    // directory that does not exist and the file cannot be created.
    Line line(HvxSimOptions{.steady = true, .stateFile = TempPath("missing-dir/state")});
    ASSERT_EQ(HvxSetSetting(0x90, 3, 1278000), HVX_OK);
    EXPECT_EQ(HvxSetSetting(0x02, 4, 1), HVX_E_ERROR_REPLY);
    EXPECT_EQ(line.Get(0x02, 5), 3u);
    ASSERT_EQ(HvxSetSetting(0x03, 5, 1), HVX_REPLY_IGNORED);
    line.loopback.Advance(line.model.Options().rebootMs);
    // The running value was 1278000. Its return to the default shows that a failed store leaves no
    // copy in memory for the next reboot either.
    EXPECT_EQ(line.Get(0x90, 3), 1150000u) << "the refused store kept nothing";
}

struct StateFileCase {
    const char* name;
    const char* content;
    bool accepted;
};

class StateFiles : public testing::TestWithParam<StateFileCase> {};

TEST_P(StateFiles, AreCheckedBeforeUse) {
    const std::string path = TempPath("state");
    // The stream is a temporary, closed at the end of this statement, so the content is on file
    // before LoadState reads it.
    std::ofstream(path) << GetParam().content;
    HvxSimModel model(HvxSimOptions{.stateFile = path});
    EXPECT_EQ(!model.LoadState().has_value(), GetParam().accepted);
    if (!GetParam().accepted) {
        EXPECT_EQ(model.Value(0x90, 3), 1150000u) << "nothing of a refused file is taken";
    }
}

// An empty file is refused although a missing one is accepted. The ReadOnlySetting row puts a good
// frequency before the bad line: 1150000 afterwards proves that the lines are not applied one by
// one as they are read.
INSTANTIATE_TEST_SUITE_P(
    Module, StateFiles,
    testing::Values(
        StateFileCase{"Good", "hvx5170-sim state 1\nflash-writes 9\n0x90 3 1278000\n", true},
        StateFileCase{"Empty", "", false},
        StateFileCase{"OtherHeader", "something else\n0x90 3 1278000\n", false},
        StateFileCase{"ValueOutOfRange", "hvx5170-sim state 1\n0x90 3 5\n", false},
        StateFileCase{"ReadOnlySetting", "hvx5170-sim state 1\n0x90 3 1278000\n0x01 5 5130\n",
                      false},
        StateFileCase{"MissingValue", "hvx5170-sim state 1\n0x90 3\n", false}),
    [](const testing::TestParamInfo<StateFileCase>& info) { return std::string(info.param.name); });

}  // namespace
