// The module families, one row each: what the module reports as its type, how
// its firmware is upgraded, whether it restarts after an upload, and the
// upload limits every family shares. The engine, the upgrade panel, the
// connection check and hvx5170ctl upgrade all decide from here.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "protocol/hvx_handler.h"

struct HvxModuleFamily {
    std::uint32_t moduleType;        // as (0x01, 5) "Type" reports it: 5170, 5130, 5150
    std::uint32_t updateType;        // firmware procedure 1..3
    std::uint32_t upgradeCategory;   // the category the procedure talks to: 0x80, 0x85, 0x86
    // Has a firmware-upgrade mode (setting 1 of 0x85): the dialog serves this
    // family alone, and upgrades it by switching into that mode first.
    bool upgradeMode;
    // Firmware versions (in tenths) from which a type 1 upload packs its parts
    // 7 bits to a byte and from which the module restarts after an upload;
    // kAlways and kNever as they say.
    std::int32_t firstPackingVersion;
    std::int32_t firstRestartingVersion;
};

inline constexpr std::int32_t kAlways = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kNever = std::numeric_limits<std::int32_t>::max();

inline constexpr std::uint32_t kHvx5170 = 5170;
inline constexpr std::uint32_t kHvx5130 = 5130;
inline constexpr std::uint32_t kHvx5150 = 5150;

// Upload limits: frames number the parts in 16 bits, and the engine takes the
// file size as a signed 32-bit count.
inline constexpr std::int64_t kHvxMostParts = 0xFFFF;
inline constexpr std::int64_t kHvxMostFileBytes = std::numeric_limits<std::int32_t>::max();

std::span<const HvxModuleFamily> HvxModuleFamilies();   // 3 rows
// Nullptr for a type no family reports.
const HvxModuleFamily* HvxFindModuleFamily(std::uint32_t moduleType);

// Whether an upload by `updateType` to a module of that type and firmware
// version packs its parts (types 2 and 3 always do; type 1 by the family).
bool HvxPacksParts(std::uint32_t updateType, std::uint32_t moduleType, std::int32_t firmwareVersion);
// Whether the module restarts once an upload by `updateType` has finished
// (type 3 always; type 1 by the family; type 2 never: the flow switches the
// module back to normal operation itself).
bool HvxRestartsAfterUpload(std::uint32_t updateType, std::uint32_t moduleType,
                            std::int32_t firmwareVersion);
