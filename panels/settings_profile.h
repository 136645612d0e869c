// A module's settings profile read through the engine, and a profile's
// differences written to it, for "hvx5170ctl config" and the dialog's
// Save/Load settings. Transactions only: the caller holds the busy flag and
// has found the module in normal operation; nothing is shown here.
//
//   Profile current;
//   ProfileFailure failure;
//   if (ReadModuleProfile(current, failure) != HVX_OK) report(failure);
//   auto changes = Differences(file, current.settings, includeAddress);
//   ApplyOutcome done = ApplyDifferences(changes, onEachApplied);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panels/profile/profile.h"
#include "panels/profile/profile_compare.h"
#include "panels/profile/profile_settings.h"
#include "protocol/hvx_handler.h"

// Where a profile flow stopped: the setting and the result code; a write the
// module took but reads back otherwise has code HVX_OK and the read-back.
struct ProfileFailure {
    std::uint32_t category = 0;
    std::uint32_t setting = 0;
    bool writing = false;
    HvxResult code = HVX_OK;
    std::optional<std::uint32_t> readBack;
};

// The module's type, serial number and firmware and every setting of
// ProfileSettings() with the panels' texts, saved now. Stops at the first
// failed read.
HvxResult ReadModuleProfile(Profile& profile, ProfileFailure& failure);

// The value as the panels show it ("1550000", "0x60").
std::string ProfileValueText(const ProfileSetting& setting, std::uint32_t raw);
// The setting's catalogue name ("Tuner mode").
std::string ProfileSettingName(const ProfileSetting& setting);

struct AppliedSetting {
    const ProfileSetting* setting = nullptr;
    std::uint32_t before = 0;
    std::uint32_t after = 0;      // as read back
};

struct ApplyOutcome {
    std::vector<AppliedSetting> applied;
    std::optional<ProfileFailure> failure;
};

// Writes each difference in order and reads it back; stops at the first
// write or read-back that fails, or that reads back another value.
// onApplied runs after each setting that took.
ApplyOutcome ApplyDifferences(const std::vector<ProfileDifference>& differences,
                              const std::function<void(const AppliedSetting&)>& onApplied = {});
