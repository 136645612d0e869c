#include "panels/profile/profile_compare.h"

namespace {

const ProfileValue* Find(const std::vector<ProfileValue>& values, const ProfileSetting& setting) {
    for (const ProfileValue& value : values) {
        if (value.category == setting.category && value.setting == setting.setting) {
            return &value;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<ProfileDifference> Differences(const Profile& profile,
                                           const std::vector<ProfileValue>& module,
                                           bool includeThisUnitOnly) {
    std::vector<ProfileDifference> differences;
    for (const ProfileSetting& setting : ProfileSettings()) {
        if (setting.thisUnitOnly && !includeThisUnitOnly) {
            continue;
        }
        const ProfileValue* fromFile = Find(profile.settings, setting);
        const ProfileValue* fromModule = Find(module, setting);
        if (fromFile != nullptr && fromModule != nullptr && fromFile->raw != fromModule->raw) {
            differences.push_back({&setting, fromFile->raw, fromModule->raw});
        }
    }
    return differences;
}
