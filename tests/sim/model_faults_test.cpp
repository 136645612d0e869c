// Injected faults, seen through the engine on the loopback line.
#include <gtest/gtest.h>

#include "protocol/hvx_handler.h"
#include "tools/sim/loopback.h"
#include "tools/sim/sim_model.h"

namespace {

// Injects faults into a simulated module and checks what the engine's get and set calls return
// while a fault acts and once it has passed. A fault text goes through HvxSimParseFault into the
// options, the options into a model, and the model onto a loopback line, which must be registered
// before the first engine call. The rows of the first table run twice, once as a read and once as
// a write, on a fresh model each time. The last table tests the parser alone, without a model or a
// line.
struct FaultCase {
    const char* name;
    const char* fault;        // on request 1
    HvxResult result;         // of that request, a read or a write alike
    // Separates a fault that stops the request from one that spoils only the answer. The read test
    // does not look at it.
    bool carriedOut;          // whether a faulted write still changed the setting
};

class Faults : public testing::TestWithParam<FaultCase> {
protected:
    // The parsed fault is dereferenced unchecked, so a text in the table must be one that
    // HvxSimParseFault accepts.
    HvxSimOptions Options() const {
        HvxSimOptions options{.steady = true};
        options.faults.push_back(*HvxSimParseFault(GetParam().fault));
        return options;
    }
};

TEST_P(Faults, ChangeWhatAReadReturnsAndTheNextRequestGetsItsOwnAnswer) {
    HvxSimModel model(Options());
    HvxSimLoopback line(model);
    line.Register();
    std::uint32_t type = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 5, &type), GetParam().result);
    line.Advance(model.Options().rebootMs);   // a hung-up line is back by then
    // The second read asks for another setting than the first, so a leftover answer carrying the
    // type could not pass for the version.
    std::uint32_t version = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 3, &version), HVX_OK);
    EXPECT_EQ(version, 123u);
}

TEST_P(Faults, ChangeWhatAWriteReturnsAndWhetherItHappened) {
    HvxSimModel model(Options());
    HvxSimLoopback line(model);
    line.Register();
    // 0x3A differs from the starting value 0x60, which lets the read below tell whether the write
    // took effect.
    EXPECT_EQ(HvxSetSetting(0x01, 9, 0x3A), GetParam().result);
    line.Advance(model.Options().rebootMs);
    std::uint32_t address = 0;
    ASSERT_EQ(HvxGetSetting(0x01, 9, &address), HVX_OK);
    // The result alone does not show this: "checksum@1" and "no-reply@1" both fail the write, yet
    // the first leaves 0x3A and the second 0x60.
    EXPECT_EQ(address, GetParam().carriedOut ? 0x3Au : 0x60u);
}

// A delay of 100 is still answered in time and one of 400 is not, so the engine's deadline lies
// between them; a change to that deadline may need new amounts here.
INSTANTIATE_TEST_SUITE_P(
    Module, Faults,
    testing::Values(FaultCase{"NoReply", "no-reply@1", HVX_E_RX_FAILED, false},
                    FaultCase{"Checksum", "checksum@1", HVX_E_INCORRECT_CHECKSUM, true},
                    FaultCase{"Busy", "busy@1", HVX_E_BUSY_REPLY, false},
                    FaultCase{"Error", "error@1", HVX_E_ERROR_REPLY, false},
                    FaultCase{"DelayWithinTheDeadline", "delay@1=100", HVX_OK, true},
                    FaultCase{"DelayBeyondTheDeadline", "delay@1=400", HVX_E_RX_FAILED, true},
                    FaultCase{"Noise", "noise@1", HVX_E_INCOMPLETE_MSG, true},
                    FaultCase{"NoiseOfOneByte", "noise@1=1", HVX_E_INCOMPLETE_MSG, true},
                    FaultCase{"Late", "late@1", HVX_E_RX_FAILED, true},
                    FaultCase{"HangUp", "hangup@1", HVX_E_RX_FAILED, false}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(FaultsBySetting, HitEveryRequestToThatSettingAndNoOther) {
    HvxSimOptions options{.steady = true};
    // Names a place by category and setting instead of a request number, so the fault does not
    // wear off after one hit. The read of setting 2 in between must come through untouched.
    options.faults.push_back(*HvxSimParseFault("checksum@0x91:1"));
    HvxSimModel model(options);
    HvxSimLoopback line(model);
    line.Register();
    std::uint32_t value = 0;
    EXPECT_EQ(HvxGetSetting(0x91, 1, &value), HVX_E_INCORRECT_CHECKSUM);
    EXPECT_EQ(HvxGetSetting(0x91, 2, &value), HVX_OK);
    EXPECT_EQ(HvxGetSetting(0x91, 1, &value), HVX_E_INCORRECT_CHECKSUM);
}

TEST(FaultsBySetting, HangUpKeepsTheLineDownUntilItIsBack) {
    HvxSimOptions options{.steady = true, .rebootMs = 700};
    // Request 2 is the second read below. That read loses its answer, the third cannot even be
    // sent, and the fourth works after exactly the 700 ms given as rebootMs.
    options.faults.push_back(*HvxSimParseFault("hangup@2"));
    HvxSimModel model(options);
    HvxSimLoopback line(model);
    line.Register();
    std::uint32_t value = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 5, &value), HVX_OK);
    EXPECT_EQ(HvxGetSetting(0x01, 5, &value), HVX_E_RX_FAILED);
    EXPECT_EQ(HvxGetSetting(0x01, 5, &value), HVX_E_TX_FAILED);
    line.Advance(700);
    EXPECT_EQ(HvxGetSetting(0x01, 5, &value), HVX_OK);
}

struct ParseCase {
    const char* name;
    const char* text;
    bool valid;
    // Compared only for a valid text; refused rows leave it empty.
    HvxSimFault fault;
};

class FaultTexts : public testing::TestWithParam<ParseCase> {};

TEST_P(FaultTexts, Parse) {
    const auto parsed = HvxSimParseFault(GetParam().text);
    // Must be an ASSERT: going on after a mismatch could dereference an empty result.
    ASSERT_EQ(parsed.has_value(), GetParam().valid);
    if (!parsed) return;
    const HvxSimFault& want = GetParam().fault;
    EXPECT_EQ(parsed->kind, want.kind);
    EXPECT_EQ(parsed->requestNumber, want.requestNumber);
    EXPECT_EQ(parsed->category, want.category);
    EXPECT_EQ(parsed->setting, want.setting);
    EXPECT_EQ(parsed->amount, want.amount);
}

using K = HvxSimFaultKind;
// A place is either a request number or a category and setting, and the unused part is 0:
// "noise@2:12=0x10" gives request 0, category 2, setting 12, amount 16. Requests count from 1, so
// "error@0" is refused. An amount left out parses as 0, while one written as 0 is refused.
INSTANTIATE_TEST_SUITE_P(
    Module, FaultTexts,
    testing::Values(ParseCase{"NoReplyToRequest", "no-reply@3", true, {K::NoReply, 3, 0, 0, 0}},
                    ParseCase{"ChecksumOfSetting", "checksum@0x91:1", true, {K::BadChecksum, 0, 0x91, 1, 0}},
                    ParseCase{"DelayWithAmount", "delay@4=500", true, {K::Delay, 4, 0, 0, 500}},
                    ParseCase{"NoiseWithHexAmount", "noise@2:12=0x10", true, {K::Noise, 0, 2, 12, 16}},
                    ParseCase{"Late", "late@7", true, {K::Late, 7, 0, 0, 0}},
                    ParseCase{"HangUp", "hangup@10", true, {K::HangUp, 10, 0, 0, 0}},
                    ParseCase{"Busy", "busy@1", true, {K::Busy, 1, 0, 0, 0}},
                    ParseCase{"ErrorForSetting", "error@0x01:5", true, {K::Error, 0, 1, 5, 0}},
                    ParseCase{"RequestZero", "error@0", false, {}},
                    ParseCase{"NoPlace", "error", false, {}},
                    ParseCase{"UnknownKind", "explode@1", false, {}},
                    ParseCase{"AmountMissing", "delay@1=", false, {}},
                    ParseCase{"AmountZero", "delay@1=0", false, {}},
                    ParseCase{"CategoryTooWide", "busy@0x100:1", false, {}},
                    ParseCase{"SettingMissing", "busy@1:", false, {}},
                    ParseCase{"NegativeRequest", "busy@-1", false, {}},
                    ParseCase{"StrayCharacter", "busy@1x", false, {}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

}  // namespace
