// A settings profile: one module's writable settings as a file, to compare
// other modules with and to apply to them. "hvx5170ctl config" and the
// dialog's Save/Load settings read and write it.
//
//   ProfileReadResult read = ReadProfile(bytes);          // refuses a bad file
//   if (!read.profile) fail(read.fault);
//   std::string fault = FamilyFault(*read.profile, moduleType);
//   auto changes = Differences(*read.profile, moduleValues, includeUnitOnly);
//
// The document (JSON, UTF-8):
//   {"format": "hvx5170-settings", "version": 1, "saved": "2026-12-15T18:40:00Z",
//    "module": {"family": 5170, "type": "HVX-5170B", "serial_number": "4.012.345",
//               "firmware": "v12.3"},
//    "settings": [{"category": 144, "setting": 14, "name": "Tuner mode",
//                  "raw": 3, "text": "3"}, ...,
//                 {"category": 1, "setting": 9, "name": "I2C address",
//                  "raw": 96, "text": "0x60", "this_unit_only": true}]}
// Only "raw" carries the value; "text" and "name" are for the reader of the
// file and are never read back into data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kProfileFormatName = "hvx5170-settings";
inline constexpr std::int64_t kProfileFormatVersion = 1;

// The module a profile was saved from.
struct ProfileModule {
    std::uint32_t family = 0;     // the module type (0x01, 5): 5170
    std::string type;             // the texts the dialog shows for it
    std::string serialNumber;
    std::string firmware;
};

struct ProfileValue {
    std::uint32_t category = 0;
    std::uint32_t setting = 0;
    std::uint32_t raw = 0;
    std::string text;             // written, never read
};

struct Profile {
    ProfileModule module;
    std::string saved;            // ISO 8601, UTC
    std::vector<ProfileValue> settings;
};
