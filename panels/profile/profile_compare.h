// What differs between a profile and a module, in the order it is applied.
#pragma once

#include <cstdint>
#include <vector>

#include "panels/profile/profile.h"
#include "panels/profile/profile_settings.h"

struct ProfileDifference {
    const ProfileSetting* setting = nullptr;
    std::uint32_t fileRaw = 0;
    std::uint32_t moduleRaw = 0;
};

// The profile's settings whose raw value is not the module's, in the order of
// ProfileSettings(). The settings that belong to one unit (the I2C address)
// only with includeThisUnitOnly. A setting the profile leaves out, or that
// `module` has no value for, is not compared.
std::vector<ProfileDifference> Differences(const Profile& profile,
                                           const std::vector<ProfileValue>& module,
                                           bool includeThisUnitOnly);
