// Reading a module's profile and applying one, against the simulated module.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "panel_fixture.h"
#include "panels/settings_profile.h"

namespace {

using Request = std::tuple<std::uint32_t, std::uint32_t, bool>;   // category, setting, is-read

std::vector<Request> Writes(const ModuleLine& line) {
    std::vector<Request> writes;
    for (const Request& request : line.Requests()) {
        if (!std::get<2>(request)) {
            writes.push_back(request);
        }
    }
    return writes;
}

// A profile that differs from the simulator's defaults in four settings.
Profile Changed() {
    Profile profile;
    profile.module.family = 5170;
    profile.settings = {
        {0x90, 10, 3, ""},         // LNB voltage 19 V
        {0x90, 15, 54, ""},        // tuner bandwidth
        {0x90, 14, 1, ""},         // tuner mode: bandwidth set
        {0x90, 3, 1200000, ""},    // frequency
        {0x01, 9, 0x3A, ""},       // I2C address
    };
    return profile;
}

TEST(ModuleProfile, HoldsTheModuleAndEverySettingAsThePanelsShowThem) {
    PanelFixture f;
    f.line->Model().SetValue(0x90, 3, 0xFFFFFFF0u);
    Profile profile;
    ProfileFailure failure;
    ASSERT_EQ(ReadModuleProfile(profile, failure), HVX_OK);
    EXPECT_TRUE(Writes(*f.line).empty());

    EXPECT_EQ(profile.module.family, 5170u);
    EXPECT_EQ(profile.module.type, "HVX-5170B");
    EXPECT_EQ(profile.module.serialNumber, "4.012.345");
    EXPECT_EQ(profile.module.firmware, "v12.3");
    ASSERT_EQ(profile.settings.size(), ProfileSettings().size());
    for (const ProfileValue& value : profile.settings) {
        EXPECT_EQ(value.raw, f.line->Model().Value(value.category, value.setting));
    }
    const auto text = [&](std::uint32_t category, std::uint32_t setting) {
        for (const ProfileValue& value : profile.settings) {
            if (value.category == category && value.setting == setting) return value.text;
        }
        return std::string("(missing)");
    };
    EXPECT_EQ(text(0x90, 3), "4294967280");   // the frequency is shown unsigned
    EXPECT_EQ(text(0x01, 9), "0x60");
    EXPECT_EQ(text(0x90, 14), "3");
}

TEST(ModuleProfile, FailedReadNamesItsSetting) {
    HvxSimOptions options = SteadyModule();
    HvxSimFault fault = NoReplyTo(0x90, 12);
    fault.kind = HvxSimFaultKind::Error;
    options.faults.push_back(fault);
    PanelFixture f(options);
    Profile profile;
    ProfileFailure failure;
    EXPECT_EQ(ReadModuleProfile(profile, failure), HVX_E_ERROR_REPLY);
    EXPECT_EQ(failure.category, 0x90u);
    EXPECT_EQ(failure.setting, 12u);
    EXPECT_FALSE(failure.writing);
}

TEST(ApplyProfile, WritesTheTunerModeFirstAndReadsEachBack) {
    PanelFixture f;
    Profile module;
    ProfileFailure failure;
    ASSERT_EQ(ReadModuleProfile(module, failure), HVX_OK);
    const std::size_t readsBefore = f.line->Requests().size();

    std::vector<std::uint32_t> reported;
    const ApplyOutcome outcome = ApplyDifferences(
        Differences(Changed(), module.settings, false),
        [&](const AppliedSetting& applied) { reported.push_back(applied.setting->setting); });

    EXPECT_FALSE(outcome.failure.has_value());
    // Each write followed by its read-back; the unit's address left alone.
    const std::vector<Request> expected = {
        {0x90, 14, false}, {0x90, 14, true}, {0x90, 3, false},  {0x90, 3, true},
        {0x90, 15, false}, {0x90, 15, true}, {0x90, 10, false}, {0x90, 10, true}};
    EXPECT_EQ(std::vector<Request>(f.line->Requests().begin() + static_cast<long>(readsBefore),
                                   f.line->Requests().end()),
              expected);
    EXPECT_EQ(reported, (std::vector<std::uint32_t>{14, 3, 15, 10}));
    ASSERT_EQ(outcome.applied.size(), 4u);
    EXPECT_EQ(outcome.applied[0].before, 3u);
    EXPECT_EQ(outcome.applied[0].after, 1u);
    EXPECT_EQ(f.line->Model().Value(0x90, 15), 54u);
    EXPECT_EQ(f.line->Model().Value(0x01, 9), 0x60u);
}

TEST(ApplyProfile, StopsAtTheFirstRefusedWrite) {
    HvxSimOptions options = SteadyModule();
    HvxSimFault fault = NoReplyTo(0x90, 15);
    fault.kind = HvxSimFaultKind::Error;
    options.faults.push_back(fault);
    PanelFixture f(options);
    std::vector<ProfileValue> module = {{0x90, 14, 3, ""}, {0x90, 3, 1, ""}, {0x90, 15, 36, ""},
                                        {0x90, 10, 2, ""}};

    const ApplyOutcome outcome = ApplyDifferences(Differences(Changed(), module, false));

    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->setting, 15u);
    EXPECT_TRUE(outcome.failure->writing);
    EXPECT_EQ(outcome.failure->code, HVX_E_ERROR_REPLY);
    ASSERT_EQ(outcome.applied.size(), 2u);
    EXPECT_EQ(outcome.applied[1].setting->setting, 3u);
    // Nothing after the refused write.
    EXPECT_EQ(Writes(*f.line).back(), Request(0x90, 15, false));
    EXPECT_EQ(f.line->Model().Value(0x90, 10), 2u);
}

TEST(ApplyProfile, WriteThatReadsBackOtherwiseFails) {
    PanelFixture f;
    f.line->Report(0x90, 14, 0);   // the module keeps tuner mode 0, whatever is written
    std::vector<ProfileValue> module = {{0x90, 14, 3, ""}, {0x90, 10, 2, ""}};

    const ApplyOutcome outcome = ApplyDifferences(Differences(Changed(), module, false));

    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->setting, 14u);
    EXPECT_EQ(outcome.failure->code, HVX_OK);
    EXPECT_EQ(outcome.failure->readBack, 0u);
    EXPECT_TRUE(outcome.applied.empty());
    EXPECT_EQ(Writes(*f.line).size(), 1u);
}

}  // namespace
