// Reads a profile file's bytes. A profile is outside input (edited by hand,
// by jq, copied between machines): everything is checked here, before a
// front end sends anything to a module, and a bad file is refused whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "panels/profile/profile.h"

// Larger files are refused unread; a whole profile is a few kilobytes.
inline constexpr std::size_t kProfileMaxBytes = 1 << 20;

struct ProfileReadResult {
    std::optional<Profile> profile;
    std::string fault;            // when there is no profile: what is wrong, one line
};

// Refuses: not JSON; another format or a version other than 1; a setting
// that profiles do not carry (unknown to the module family, or read-only); a
// raw value too wide for its setting; a setting given twice. The settings
// keep the file's order (ApplyOrder and Differences put them in order).
ProfileReadResult ReadProfile(std::string_view bytes);

// A fault as said of the file: "rack.json is version 2 of ...",
// "rack.json: setting entry 3 names ...".
std::string ProfileFaultText(const std::string& fileName, const std::string& fault);

// Empty when the profile was saved from a module of this type; else why not.
std::string FamilyFault(const Profile& profile, std::uint32_t moduleType);
