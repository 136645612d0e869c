#include "panels/profile/profile_reader.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "panels/profile/profile_settings.h"
#include "protocol/hvx_handler.h"

namespace {

using Json = nlohmann::json;

// Thrown inside the reader only, caught in ReadProfile.
struct Refusal {
    std::string fault;
};

[[noreturn]] void Refuse(std::string fault) { throw Refusal{std::move(fault)}; }

std::string SettingName(std::uint32_t category, std::uint32_t setting) {
    char text[48];
    std::snprintf(text, sizeof text, "(0x%02" PRIX32 ", %" PRIu32 ")", category, setting);
    std::string name = text;
    if (const HvxSettingInfo* info = HvxFindSetting(category, setting)) {
        name += std::string(" \"") + info->name + "\"";
    }
    return name;
}

const Json& Member(const Json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) {
        Refuse(where + " has no \"" + key + "\"");
    }
    return *it;
}

std::uint64_t Unsigned(const Json& value, const std::string& what) {
    if (!value.is_number_unsigned()) {
        Refuse(what + " is not a whole number from 0");
    }
    return value.get<std::uint64_t>();
}

std::string OptionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (!it->is_string()) {
        Refuse(std::string("\"") + key + "\" of the module is not a text");
    }
    return it->get<std::string>();
}

void CheckFormat(const Json& document) {
    if (!document.is_object()) {
        Refuse("is not a settings profile (not a JSON object)");
    }
    const auto format = document.find("format");
    if (format == document.end() || !format->is_string() ||
        format->get<std::string>() != kProfileFormatName) {
        Refuse("is not a settings profile (its \"format\" is not \"" + std::string(kProfileFormatName) +
               "\")");
    }
    const Json& version = Member(document, "version", "the profile");
    if (!version.is_number_integer() || version.get<std::int64_t>() < 1) {
        Refuse("has no valid format version (\"version\" must be a whole number from 1)");
    }
    if (version.get<std::int64_t>() > kProfileFormatVersion) {
        Refuse("is version " + std::to_string(version.get<std::int64_t>()) +
               " of the settings format; this program reads version " +
               std::to_string(kProfileFormatVersion));
    }
}

ProfileModule ModuleOf(const Json& document) {
    const Json& module = Member(document, "module", "the profile");
    if (!module.is_object()) {
        Refuse("\"module\" is not an object");
    }
    ProfileModule result;
    const std::uint64_t family = Unsigned(Member(module, "family", "\"module\""), "the module's \"family\"");
    if (family > std::numeric_limits<std::uint32_t>::max()) {
        Refuse("the module's \"family\" " + std::to_string(family) + " is no module type");
    }
    result.family = static_cast<std::uint32_t>(family);
    result.type = OptionalText(module, "type");
    result.serialNumber = OptionalText(module, "serial_number");
    result.firmware = OptionalText(module, "firmware");
    return result;
}

ProfileValue SettingOf(const Json& entry, std::size_t index) {
    const std::string where = "setting entry " + std::to_string(index + 1);
    if (!entry.is_object()) {
        Refuse(where + " is not an object");
    }
    const std::uint64_t category = Unsigned(Member(entry, "category", where), where + ": \"category\"");
    const std::uint64_t setting = Unsigned(Member(entry, "setting", where), where + ": \"setting\"");
    if (category > 0xFF || setting > 0xFF || HvxFindSetting(static_cast<std::uint32_t>(category),
                                                            static_cast<std::uint32_t>(setting)) == nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, "category %" PRIu64 " (0x%02" PRIX64 "), setting %" PRIu64,
                      category, category, setting);
        Refuse(where + " names a setting this module family does not have: " + text);
    }
    ProfileValue value;
    value.category = static_cast<std::uint32_t>(category);
    value.setting = static_cast<std::uint32_t>(setting);
    const std::string name = SettingName(value.category, value.setting);
    if (FindProfileSetting(value.category, value.setting) == nullptr) {
        Refuse(where + ": setting " + name + " is read-only or not one a profile may write");
    }
    const Json& rawJson = Member(entry, "raw", where);
    if (!rawJson.is_number_unsigned()) {
        Refuse(where + ": the \"raw\" value of " + name + " is not a whole number from 0");
    }
    const std::uint64_t raw = rawJson.get<std::uint64_t>();
    const std::int32_t size = HvxSettingSize(value.category, value.setting);
    const std::uint64_t limit = size >= 8 ? std::numeric_limits<std::uint64_t>::max()
                                          : (std::uint64_t{1} << (8 * size)) - 1;
    if (raw > limit || raw > std::numeric_limits<std::uint32_t>::max()) {
        Refuse(where + ": the value " + std::to_string(raw) + " is too wide for " + name + " (" +
               std::to_string(size) + (size == 1 ? " byte" : " bytes") + ", at most " +
               std::to_string(limit) + ")");
    }
    value.raw = static_cast<std::uint32_t>(raw);
    return value;
}

Profile ProfileOf(const Json& document) {
    CheckFormat(document);
    Profile profile;
    profile.module = ModuleOf(document);
    if (const auto saved = document.find("saved"); saved != document.end() && saved->is_string()) {
        profile.saved = saved->get<std::string>();
    }
    const Json& settings = Member(document, "settings", "the profile");
    if (!settings.is_array()) {
        Refuse("\"settings\" is not a list");
    }
    for (std::size_t i = 0; i < settings.size(); ++i) {
        ProfileValue value = SettingOf(settings[i], i);
        for (const ProfileValue& earlier : profile.settings) {
            if (earlier.category == value.category && earlier.setting == value.setting) {
                Refuse("setting " + SettingName(value.category, value.setting) + " is given twice");
            }
        }
        profile.settings.push_back(std::move(value));
    }
    return profile;
}

}  // namespace

ProfileReadResult ReadProfile(std::string_view bytes) {
    ProfileReadResult result;
    if (bytes.size() > kProfileMaxBytes) {
        result.fault = "is too large for a settings profile (" + std::to_string(bytes.size()) + " bytes)";
        return result;
    }
    Json document;
    try {
        document = Json::parse(bytes);
    } catch (const Json::exception& error) {
        // parse_error for a syntax error, out_of_range for a number past a
        // double ("1e400"): "[json.exception.parse_error.101] parse error at
        // line 1, column 2: ..."
        std::string detail = error.what();
        if (const std::size_t bracket = detail.find("] "); bracket != std::string::npos) {
            detail.erase(0, bracket + 2);
        }
        result.fault = "is not JSON: " + detail;
        return result;
    }
    try {
        result.profile = ProfileOf(document);
    } catch (const Refusal& refusal) {
        result.fault = refusal.fault;
    } catch (const Json::exception& error) {
        // The checks above test each type before taking a value; this is
        // the net under them.
        result.fault = std::string("is not a settings profile: ") + error.what();
    }
    return result;
}

std::string FamilyFault(const Profile& profile, std::uint32_t moduleType) {
    if (profile.module.family == moduleType) {
        return {};
    }
    return "was saved from a module of type " + std::to_string(profile.module.family) +
           "; this module's type is " + std::to_string(moduleType);
}

std::string ProfileFaultText(const std::string& fileName, const std::string& fault) {
    for (const char* verb : {"is ", "has ", "was "}) {
        if (fault.rfind(verb, 0) == 0) {
            return fileName + " " + fault;
        }
    }
    return fileName + ": " + fault;
}
