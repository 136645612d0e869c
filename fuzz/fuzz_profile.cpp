// Arbitrary bytes as a settings profile file. The reader must refuse or
// accept without a fault of its own, and what it accepts must hold only
// settings a profile may write, each value within its setting's width, each
// setting once; written out again and read back, it must be the same profile.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "panels/profile/profile_compare.h"
#include "panels/profile/profile_reader.h"
#include "panels/profile/profile_settings.h"
#include "panels/profile/profile_writer.h"
#include "protocol/hvx_handler.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool SameSettings(const Profile& a, const Profile& b) {
    if (a.settings.size() != b.settings.size() || a.module.family != b.module.family) {
        return false;
    }
    for (std::size_t i = 0; i < a.settings.size(); ++i) {
        if (a.settings[i].category != b.settings[i].category ||
            a.settings[i].setting != b.settings[i].setting || a.settings[i].raw != b.settings[i].raw) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ProfileReadResult read = ReadProfile(bytes);
    Check(read.profile.has_value() != !read.fault.empty());
    if (!read.profile) {
        return 0;
    }
    const Profile& profile = *read.profile;
    for (std::size_t i = 0; i < profile.settings.size(); ++i) {
        const ProfileValue& value = profile.settings[i];
        Check(FindProfileSetting(value.category, value.setting) != nullptr);
        const std::int32_t width = HvxSettingSize(value.category, value.setting);
        Check(width >= 1 && width <= 4);
        Check(width == 4 || value.raw < (std::uint32_t{1} << (8 * width)));
        for (std::size_t j = 0; j < i; ++j) {
            Check(profile.settings[j].category != value.category || profile.settings[j].setting != value.setting);
        }
    }
    const ProfileReadResult again = ReadProfile(ProfileDocument(profile));
    Check(again.profile.has_value() && SameSettings(profile, *again.profile));
    Check(Differences(profile, profile.settings, true).empty());
    return 0;
}
