// The simulated module's inner state, shared by the model's source files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tools/sim/sim_model.h"

using HvxSimKey = std::pair<std::uint32_t, std::uint32_t>;   // category, setting

// What a write of a setting does beyond storing its value.
enum class HvxSimWriteKind {
    Stored,    // a setting kept in flash by "Persist all settings"
    Action,    // a command or a transient parameter, never stored
};

struct HvxSimWritable {
    std::uint32_t category;
    std::uint32_t setting;
    std::uint64_t minimum;
    std::uint64_t maximum;
    HvxSimWriteKind kind;
};

// The writable settings with the values the module takes; nullptr: read-only.
const HvxSimWritable* HvxSimFindWritable(std::uint32_t category, std::uint32_t setting);

struct HvxSimUpload {
    std::vector<std::uint8_t> image;
    std::uint32_t nextPart = 1;
    std::uint32_t lastPart = 0;
    bool shortPartSeen = false;     // a part under 1024 bytes; only the last may be
    std::string fault;              // first thing wrong with the parts, empty if none
    // type 1
    std::uint32_t announcedParts = 0;
    std::uint32_t announcedPartSize = 0;
    std::uint32_t announcedRemaining = 0;
    bool programming = false;
    std::uint32_t progress = 0;
    std::uint32_t error = 0;
    // type 2
    bool erased = false;
    std::uint64_t eraseUntilMs = 0;
    // type 3
    std::uint32_t status = 0;
    std::uint32_t statusReads = 0;
    std::uint32_t errorReason = 0;
};

struct HvxSimModel::State {
    HvxSimOptions options;
    std::map<HvxSimKey, std::uint64_t> values;   // every catalogued setting
    std::map<HvxSimKey, std::uint64_t> stored;   // the flash copy of the stored settings
    std::map<HvxSimKey, std::vector<std::uint8_t>> wide;   // 16-byte values
    std::map<HvxSimKey, std::uint64_t> pinned;   // measured values fixed by SetValue
    std::uint32_t requestCount = 0;
    std::uint32_t mode = 0;
    std::uint64_t silentUntilMs = 0;             // rebooting until then
    std::uint64_t lockedAtMs = 0;                // lock (re)gained at that time
    std::mt19937_64 noise;
    HvxSimUpload upload;

    explicit State(HvxSimOptions opts);

    // Values that the module measures or derives at the time of a read.
    std::uint64_t ReadValue(std::uint32_t category, std::uint32_t setting, std::uint64_t nowMs);
    std::int32_t Jitter(std::int32_t spread);   // 0 when steady

    void Retune(std::uint64_t nowMs);
    void Reboot(std::uint64_t nowMs, std::uint32_t newMode);
    // Stores the settings and counts the write; with a state file, only once
    // the file has them. Returns why the flash could not be written.
    std::optional<std::string> Persist();
    std::optional<std::string> SaveState(const std::map<HvxSimKey, std::uint64_t>& flash,
                                         std::uint64_t flashWrites) const;
};

// Upload handling; each returns false when the module refuses the request.
bool HvxSimUploadBlock(HvxSimModel::State& state, HvxSimKey key, std::uint32_t part,
                       const std::uint8_t* data, std::size_t length);
bool HvxSimUploadWrite(HvxSimModel::State& state, HvxSimKey key, std::uint64_t value,
                       std::uint64_t nowMs);
std::optional<std::uint64_t> HvxSimUploadRead(HvxSimModel::State& state, HvxSimKey key,
                                              std::uint64_t nowMs);
bool HvxSimErasing(const HvxSimModel::State& state, std::uint64_t nowMs);

// Decodes 7-bit packed bytes; nullopt for bytes that packing cannot produce.
std::optional<std::vector<std::uint8_t>> HvxSimUnpack7(const std::uint8_t* data, std::size_t length);
// Decodes hex digit pairs; nullopt for an odd count or a non-hex character.
std::optional<std::vector<std::uint8_t>> HvxSimUnhex(const std::uint8_t* data, std::size_t length);
