#include "panels/profile/profile_writer.h"

#include <nlohmann/json.hpp>

#include "panels/profile/profile_settings.h"
#include "protocol/hvx_handler.h"

std::string ProfileDocument(const Profile& profile) {
    using Json = nlohmann::ordered_json;   // keeps the order written here
    Json settings = Json::array();
    for (const ProfileValue& value : profile.settings) {
        const HvxSettingInfo* info = HvxFindSetting(value.category, value.setting);
        Json entry = {
            {"category", value.category},
            {"setting", value.setting},
            {"name", info != nullptr ? info->name : ""},
            {"raw", value.raw},
            {"text", value.text},
        };
        const ProfileSetting* rule = FindProfileSetting(value.category, value.setting);
        if (rule != nullptr && rule->thisUnitOnly) {
            entry["this_unit_only"] = true;
        }
        settings.push_back(std::move(entry));
    }
    const Json document = {
        {"format", kProfileFormatName},
        {"version", kProfileFormatVersion},
        {"saved", profile.saved},
        {"module",
         {
             {"family", profile.module.family},
             {"type", profile.module.type},
             {"serial_number", profile.module.serialNumber},
             {"firmware", profile.module.firmware},
         }},
        {"settings", settings},
    };
    // Texts that are not UTF-8 are replaced, never a reason to lose the file.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
