// The module's settings: defaults, what may be written, and the receiver's
// view of the simulated sky.
//
// Two transponders reach the LNB (local oscillator 10.6 GHz, so the 22 kHz
// tone must be on):
//   DVB-S2 8PSK 3/4, 27.5 Msym/s at 11.75000 GHz horizontal (IF 1150000 kHz,
//     LNB voltage 18 V or 19 V), with full satellite delivery information;
//   DVB-S QPSK 3/4, 27.5 Msym/s at 11.87800 GHz vertical (IF 1278000 kHz,
//     LNB voltage 13 V or 14 V), whose stream carries no delivery descriptor.
// The tuner finds a transponder within 5 MHz of the frequency set. Tuner mode
// 2 (manual DVB-S) and 3 (manual DVB-S2/X) need the symbol rate within 1 %,
// mode 1 needs a bandwidth wide enough for the signal; other modes search.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "protocol/hvx_handler.h"
#include "tools/sim/sim_state.h"

namespace {

// As an upper limit this accepts every 64-bit value.
constexpr std::uint64_t kAny = ~std::uint64_t{0};
// The first two markers go with 32-bit figures and the kRatio ones with 64-bit error ratios, where
// they lie above the largest ratio that ReadValue computes.
constexpr std::uint64_t kMarkerNone = 0x80000000u;           // shown "-"
constexpr std::uint64_t kMarkerNotApplicable = 0x80000001u;  // shown "N/A"
constexpr std::uint64_t kRatioNone = 0xFFFFFFFF80000000u;
constexpr std::uint64_t kRatioNotApplicable = 0xFFFFFFFF80000001u;
constexpr std::uint64_t kRatioPreLdpcNotApplicable = 0xFFFFFFFF80000002u;
// Time from a retune to lock, unless the simulation is steady.
constexpr std::uint32_t kAcquireMs = 600;

using W = HvxSimWriteKind;
// A setting without a row is read-only. The kind decides whether it belongs to the flash copy:
// Stored rows of at most 8 bytes seed that copy in the constructor, and LoadState accepts values
// from a file only for such rows and within these limits.
constexpr HvxSimWritable kWritable[] = {
    {0x01, 9, 0x08, 0x77, W::Stored},          // 7-bit I2C addresses
    {0x02, 3, 0, 1, W::Stored},
    {0x02, 4, 0, 1, W::Action},
    {0x03, 1, 0, kAny, W::Stored},
    {0x03, 2, 0, kAny, W::Stored},
    {0x03, 3, 0, kAny, W::Stored},
    {0x03, 4, 0, 1, W::Stored},
    {0x03, 5, 0, 1, W::Action},
    {0x03, 7, 0, 1, W::Stored},
    {0x03, 8, 0, kAny, W::Stored},
    {0x03, 9, 0, 128, W::Stored},
    {0x03, 10, 0, kAny, W::Stored},
    {0x03, 11, 0, 1, W::Stored},
    {0x7F, 1, 0, kAny, W::Stored},
    {0x7F, 2, 0, kAny, W::Stored},
    {0x7F, 3, 0, kAny, W::Stored},
    {0x7F, 4, 0, kAny, W::Stored},
    {0x7F, 5, 0, kAny, W::Stored},
    {0x80, 3, 0, 1, W::Action},
    {0x80, 4, 0, 1, W::Action},
    {0x80, 7, 0, kAny, W::Action},
    {0x80, 8, 0, kAny, W::Action},
    {0x80, 9, 0, kAny, W::Action},
    {0x81, 1, 0, kAny, W::Stored},
    {0x81, 2, 0, 1, W::Stored},
    {0x81, 3, 0, kAny, W::Stored},
    {0x81, 4, 0, 1, W::Stored},
    {0x81, 5, 0, kAny, W::Stored},
    {0x81, 6, 0, kAny, W::Stored},
    {0x81, 7, 0, kAny, W::Stored},
    {0x81, 10, 0, kAny, W::Stored},
    {0x81, 11, 0, kAny, W::Stored},
    {0x81, 12, 0, kAny, W::Stored},
    {0x81, 13, 1, 7, W::Stored},
    {0x81, 15, 0, kAny, W::Stored},
    {0x81, 16, 0, kAny, W::Stored},
    {0x81, 17, 0, kAny, W::Stored},
    {0x81, 18, 0, kAny, W::Stored},
    {0x81, 22, 0, kAny, W::Stored},
    {0x82, 1, 0, 1, W::Stored},
    {0x82, 3, 0, 1, W::Stored},
    {0x82, 4, 0, kAny, W::Stored},
    {0x82, 5, 0, kAny, W::Stored},
    {0x82, 6, 0, kAny, W::Stored},
    {0x82, 8, 0, kAny, W::Stored},
    {0x82, 9, 1, 7, W::Stored},
    {0x82, 10, 0, kAny, W::Stored},
    {0x82, 11, 0, kAny, W::Stored},
    {0x82, 12, 0, kAny, W::Stored},
    {0x82, 13, 0, kAny, W::Stored},
    {0x82, 14, 0, kAny, W::Stored},
    {0x82, 15, 0, kAny, W::Stored},
    {0x83, 1, 0, kAny, W::Stored},
    {0x83, 2, 0, kAny, W::Stored},
    {0x83, 7, 0, kAny, W::Stored},
    {0x83, 8, 0, 1, W::Stored},
    {0x83, 9, 0, kAny, W::Stored},
    {0x83, 10, 0, kAny, W::Stored},
    {0x84, 1, 0, kAny, W::Stored},
    {0x84, 2, 0, kAny, W::Stored},
    {0x85, 1, 0, 1, W::Action},
    {0x85, 2, 0, 1, W::Action},
    {0x86, 1, 0, kAny, W::Action},
    {0x86, 2, 0, 3, W::Action},
    {0x90, 1, 0, kAny, W::Stored},
    {0x90, 3, 950000, 2150000, W::Stored},      // kHz, the LNB's IF band
    {0x90, 5, 1000000, 45000000, W::Stored},    // symbols per second
    {0x90, 9, 0, 1, W::Stored},
    {0x90, 10, 0, 3, W::Stored},
    {0x90, 11, 0, 1, W::Stored},
    {0x90, 12, 0, kAny, W::Stored},
    {0x90, 13, 0, 1, W::Stored},
    {0x90, 14, 0, 4, W::Stored},
    {0x90, 15, 5, 72, W::Stored},               // MHz
    {0x90, 16, 0, kAny, W::Stored},
    {0x93, 1, 0, kAny, W::Action},
    {0x93, 2, 0, kAny, W::Action},
    {0x93, 3, 0, kAny, W::Action},
};

struct Transponder {
    std::uint32_t ifKHz;
    bool dvbS2;
    bool horizontal;
    std::uint32_t symbolRate;
    std::uint32_t rollOffPercent;
    std::uint32_t bitrate;
    std::uint32_t tsId;
    std::uint32_t networkId;
    // Subtracted from Es/N0 to report Eb/N0. For the DVB-S2 signal a steady Es/N0 of 121 gives 121
    // - 35 = 86.
    std::int32_t ebN0Offset;      // Eb/N0 below Es/N0, tenths of a dB
    // Used twice: for the reported margin, 121 - 79 = 42 on the steady DVB-S2 signal, and as the
    // point where a sweep loses lock.
    std::int32_t threshold;       // Es/N0 needed, tenths of a dB
};

// The two entries differ in polarisation, so a given LNB voltage can match at most one of them.
constexpr Transponder kDvbS2{1150000, true, true, 27500000, 20, 61117647, 1051, 1, 35, 79};
// The bitrate follows from QPSK 3/4 with Reed-Solomon coding: 27500000 * 2 * 3/4 * 188/204 =
// 38014706.
constexpr Transponder kDvbS{1278000, false, false, 27500000, 35, 38014706, 1103, 133, 18, 50};

// Goes through 32 bits so that the upper half stays zero: -15 becomes 0xFFFFFFF1, where a direct
// conversion to 64 bits would fill the upper half with ones.
std::uint64_t TwoComplement32(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// The result points into the constant table and stays valid for the whole run.
const HvxSimWritable* HvxSimFindWritable(std::uint32_t category, std::uint32_t setting) {
    for (const HvxSimWritable& row : kWritable) {
        if (row.category == category && row.setting == setting) return &row;
    }
    return nullptr;
}

// The order matters: every catalogued setting first gets 0, the defaults then overwrite some, and
// the flash copy is taken last so that it starts out equal to them. The generator is seeded from
// the member options, since opts has already been moved from.
HvxSimModel::State::State(HvxSimOptions opts) : options(std::move(opts)), noise(options.seed) {
    for (const HvxSettingInfo& row : HvxSettingsCatalogue()) values[{row.category, row.setting}] = 0;
    mode = options.mode;
    const std::map<HvxSimKey, std::uint64_t> defaults = {
        {{0x01, 1}, options.fpgaVersion},
        {{0x01, 2}, options.hardwareVersion % 256},
        {{0x01, 3}, options.firmwareVersion},
        {{0x01, 4}, options.serialNumber},
        {{0x01, 5}, options.moduleType},
        {{0x01, 6}, options.hardwareVersion},
        {{0x01, 7}, options.bootloaderVersion},
        {{0x01, 8}, options.productionDate},
        {{0x01, 9}, 0x60},
        {{0x01, 10}, 256000},
        {{0x01, 11}, options.subtype},
        {{0x01, 13}, TwoComplement32(-15)},
        {{0x02, 2}, 1},
        {{0x02, 5}, 3},
        {{0x03, 1}, 0xC0A801AA},    // 192.168.1.170
        {{0x03, 2}, 0xFFFFFF00},
        {{0x03, 3}, 0xC0A80101},
        {{0x03, 6}, 0x001BC551700Bu},
        {{0x03, 7}, 0},
        {{0x03, 9}, 64},
        {{0x03, 11}, 1},
        {{0x03, 13}, 1},
        {{0x03, 14}, 1200},
        {{0x03, 15}, 3400},
        {{0x81, 10}, 1234},
        {{0x81, 13}, 7},
        {{0x82, 8}, 1234},
        {{0x82, 9}, 7},
        {{0x82, 13}, 64},
        {{0x83, 1}, 188},
        {{0x84, 1}, 188},
        {{0x86, 8}, 4096},
        {{0x90, 1}, 1},
        {{0x90, 3}, kDvbS2.ifKHz},
        {{0x90, 5}, kDvbS2.symbolRate},
        {{0x90, 9}, 1},
        {{0x90, 10}, 2},
        {{0x90, 11}, 1},
        {{0x90, 14}, 3},
        {{0x90, 15}, 36},
        {{0x90, 16}, 2},
        {{0x92, 13}, 23100},
        {{0x92, 14}, 8100},
    };
    for (const auto& [key, value] : defaults) values[key] = value;
    for (const HvxSimWritable& row : kWritable) {
        // Wider settings do not fit the 64-bit maps, so they take no part in the flash copy.
        if (row.kind == W::Stored && HvxSettingSize(row.category, row.setting) <= 8) {
            stored[{row.category, row.setting}] = values[{row.category, row.setting}];
        }
    }
}

// Uniform over -spread to +spread: a spread of 3 gives a span of 7 and results from -3 to 3. Each
// draw advances the shared generator, so the figures for a given seed depend on the order of
// reads.
std::int32_t HvxSimModel::State::Jitter(std::int32_t spread) {
    if (options.steady || spread <= 0) return 0;
    const auto span = static_cast<std::uint64_t>(2 * spread + 1);
    return static_cast<std::int32_t>(noise() % span) - spread;
}

// A lock time of 0 lies in the past for any clock value, so a steady simulation has lock at once.
void HvxSimModel::State::Retune(std::uint64_t nowMs) {
    lockedAtMs = options.steady ? 0 : nowMs + kAcquireMs;
}

// Settings written but not persisted fall back to their flash values here. The module then stays
// silent for rebootMs before it begins to search for a signal.
void HvxSimModel::State::Reboot(std::uint64_t nowMs, std::uint32_t newMode) {
    silentUntilMs = nowMs + options.rebootMs;
    mode = newMode;
    for (const auto& [key, value] : stored) values[key] = value;
    HvxSimUpload fresh;
    fresh.image = std::move(upload.image);   // kept for whoever inspects the last upload
    upload = std::move(fresh);
    // Counts from the end of the silence: a reboot at 10000 ms with rebootMs 2000 gives lock at
    // 12600 ms unless steady.
    Retune(silentUntilMs);
}

// Works on a copy and commits it after SaveState has succeeded, so a failed write leaves both the
// flash copy and the write count as they were.
std::optional<std::string> HvxSimModel::State::Persist() {
    std::map<HvxSimKey, std::uint64_t> flash = stored;
    // Walks the keys of the flash copy, which keeps Action settings and measured values out of it.
    for (auto& [key, value] : flash) value = values[key];
    // The count wraps to 0 after 0xFFFFFFFF, which keeps it within the limit LoadState sets when
    // it reads the file back.
    const std::uint64_t flashWrites = (values[{0x02, 5}] + 1) & 0xFFFFFFFFu;
    if (auto problem = SaveState(flash, flashWrites)) return problem;
    stored = std::move(flash);
    values[{0x02, 5}] = flashWrites;
    return std::nullopt;
}

// Ordinary settings come straight from the value map. For 0x91, 0x92 and 0x94 the current tuner
// settings are matched against the two transponders, the lock state is derived from that and the
// time, and the figure is then computed. Nothing of this is kept between reads, so a changed
// setting shows in the next read.
std::uint64_t HvxSimModel::State::ReadValue(std::uint32_t category, std::uint32_t setting,
                                            std::uint64_t nowMs) {
    const HvxSimKey key{category, setting};
    if (key == HvxSimKey{0x01, 12}) return 0;   // not erasing: the upload code answers that
    // Both keys report the running mode, which Reboot sets, and not a value from the map.
    if (key == HvxSimKey{0x02, 1} || key == HvxSimKey{0x85, 1}) return mode;
    if (key == HvxSimKey{0x02, 4}) return 0;
    if (category != 0x91 && category != 0x92 && category != 0x94) return values[key];
    // Comes before the simulation, so a pinned figure holds even with no signal or no lock.
    if (const auto it = pinned.find(key); it != pinned.end()) return it->second;

    // Taken from the live values, so a tuner setting takes effect without being persisted.
    const std::uint32_t tunerMode = static_cast<std::uint32_t>(values[{0x90, 14}]);
    const std::uint32_t frequency = static_cast<std::uint32_t>(values[{0x90, 3}]);
    const std::uint32_t symbolRate = static_cast<std::uint32_t>(values[{0x90, 5}]);
    const std::uint32_t bandwidthMHz = static_cast<std::uint32_t>(values[{0x90, 15}]);
    const bool lnbPowered = values[{0x90, 9}] == 1;
    // Of the permitted values 0 to 3, the upper two select horizontal.
    const bool horizontal = values[{0x90, 10}] >= 2;
    const bool highBand = values[{0x90, 11}] == 1;

    const Transponder* found = nullptr;
    for (const Transponder* t : {&kDvbS2, &kDvbS}) {
        // Signed 64-bit arithmetic is needed because the unsigned difference would wrap below the
        // carrier. The limit is inclusive: 1155000 kHz still reaches the carrier at 1150000.
        const bool inReach = std::abs(static_cast<std::int64_t>(frequency) - t->ifKHz) <= 5000;
        // One percent of 27500000 is 275000, so rates from 27225000 to 27775000 match.
        const bool rateMatches =
            std::abs(static_cast<std::int64_t>(symbolRate) - t->symbolRate) <= t->symbolRate / 100;
        bool modeFits = true;
        if (tunerMode == 2) modeFits = !t->dvbS2 && rateMatches;
        if (tunerMode == 3) modeFits = t->dvbS2 && rateMatches;
        // The DVB-S2 signal needs 2750 * 120 / 100 = 3300 units, thus 33 MHz. The DVB-S signal
        // needs 2750 * 135 / 100 = 3712, which 37 MHz misses and 38 MHz meets.
        if (tunerMode == 1) {
            // In units of 10 kHz: the signal occupies symbol rate times (1 + roll-off).
            modeFits = bandwidthMHz * 100u >= t->symbolRate / 10000u * (100u + t->rollOffPercent) / 100u;
        }
        if (lnbPowered && highBand && horizontal == t->horizontal && inReach && modeFits) found = t;
    }
    // A sweep moves the dish: the tuned transponder's figures follow the
    // curve, and the receiver holds lock only while Es/N0 reaches the
    // transponder's threshold. Out of lock it keeps searching, as after a
    // retune.
    std::optional<HvxSimSweepPoint> sweep;
    // Without a matching transponder there is no curve to follow, so sweep stays empty and the
    // readings are those of an empty sky.
    if (found != nullptr && options.signal == HvxSimSignal::Sweep) {
        sweep = HvxSimSweepAt(nowMs, options.sweepPeriodMs);
    }
    const bool sweptOff = sweep && sweep->esN0 < found->threshold;
    // Kept apart from finding nothing: while acquiring, a signal is present and its level can be
    // measured, but figures that need lock are replaced by markers or zeros.
    const bool acquiring = found != nullptr && (nowMs < lockedAtMs || sweptOff);
    const bool locked = found != nullptr && !acquiring;
    const std::uint64_t sinceLock = locked ? nowMs - std::min(nowMs, lockedAtMs) : 0;

    if (category == 0x91) {
        if (!locked) {
            // Out of lock the frequency that was set is echoed; in lock the carrier's own is
            // reported, so tuning to 1152000 reads about 1150000 once locked.
            if (setting == 2) return frequency;
            if (setting == 11) return acquiring ? kMarkerNone : 0;
            return 0;
        }
        const Transponder& t = *found;
        switch (setting) {
        case 1: return 1;
        case 2: return static_cast<std::uint32_t>(static_cast<std::int32_t>(t.ifKHz) + Jitter(40));
        case 3:
            // Mode 1 gives back the configured bandwidth in Hz, 36 MHz as 36000000. Otherwise it
            // is the occupied width: 275000 * 120 = 33000000 for the DVB-S2 signal.
            return tunerMode == 1 ? bandwidthMHz * 1000000ull
                                  : t.symbolRate / 100ull * (100 + t.rollOffPercent);
        case 4: return t.dvbS2 ? 3 : 1;
        case 5: return 3;
        case 6: return t.rollOffPercent;
        case 7: return t.dvbS2 ? 1 : 0;
        case 8: return t.dvbS2 ? 2 : 0;
        case 9: return t.dvbS2 ? 1 : 2;
        case 10: return static_cast<std::uint32_t>(static_cast<std::int32_t>(t.symbolRate) + Jitter(300));
        case 11: return t.bitrate;
        default: return 0;
        }
    }

    if (category == 0x92) {
        // Drawn once per read and shared by the level and signal-to-noise figures. Two settings
        // fetched by separate reads get separate draws, so their difference may vary slightly.
        const std::int32_t d = Jitter(3);
        const std::int32_t power = sweep ? sweep->powerLevel : -352;
        // Three levels: -600 without LNB power and without jitter, about -487 with power but no
        // transponder, and the signal's own level otherwise.
        if (setting == 1) return TwoComplement32(lnbPowered ? (found ? power : -487) + d : -600);
        // The added part runs from 0 to 80, so the reading does not fall below the base value. In
        // a steady simulation it is exactly 40, giving 23140 from the default.
        if (setting == 13) return values[key] + static_cast<std::uint32_t>(Jitter(40) + 40);
        if (setting == 14) return values[key];
        // Settings from 7 up are 64-bit error ratios and need the wide form of the marker.
        if (found == nullptr) return setting >= 7 ? kRatioNone : kMarkerNone;
        const Transponder& t = *found;
        const std::int32_t esN0 = (sweep ? sweep->esN0 : 121) + d;
        switch (setting) {
        case 2: return TwoComplement32((sweep ? sweep->snr : 123) + d);
        case 3: return TwoComplement32((sweep ? sweep->mer : 118) + d);
        case 4: return TwoComplement32(esN0);
        // This and the margin need a demodulated signal, while the figures in cases 2 to 4 are
        // reported during acquisition too.
        case 5: return acquiring ? kMarkerNotApplicable : TwoComplement32(esN0 - t.ebN0Offset);
        case 6: return acquiring ? kMarkerNotApplicable : TwoComplement32(esN0 - t.threshold);
        default: break;
        }
        if (acquiring) return kRatioNone;
        // Error ratios of the steady signal are 2^shift / 2^64; a swept one
        // loses a hundredfold per dB of margin below the peak's (2 decades
        // are 6.64 binary orders), up to one error in two.
        const std::int32_t marginBelowPeak = sweep ? 121 - sweep->esN0 : 0;
        const auto steadyOrSwept = [&](unsigned shift) -> std::uint64_t {
            if (!sweep) return std::uint64_t{1} << shift;
            // The margin is in tenths of a dB, hence 0.664 per step: 1 dB below the peak turns
            // shift 30 into 36.64, about a hundred times more errors. Without the cap, shift 54
            // would pass 64 bits within the locked range of the DVB-S2 sweep.
            const double bits = std::min(63.0, shift + 0.664 * marginBelowPeak);
            return static_cast<std::uint64_t>(std::exp2(bits));
        };
        const auto ratio = [&](unsigned shift) -> std::uint64_t {
            if (options.steady) return steadyOrSwept(shift);
            const std::uint64_t base = steadyOrSwept(shift);
            // Adds 0 to 2000 parts in 4096, at most about 49 percent. Even from the cap of 2^63
            // the sum fits in 64 bits and stays below the markers.
            return base + static_cast<std::uint64_t>(Jitter(1000) + 1000) * (base >> 12);
        };
        // The two standards use different error correction, so each one answers the other's ratios
        // with a not-applicable marker.
        if (t.dvbS2) {
            switch (setting) {
            case 7: case 8: case 9: return kRatioNotApplicable;
            case 10: return ratio(54);
            case 11: return ratio(30);
            default: return 0;
            }
        }
        switch (setting) {
        case 7: return ratio(54);
        case 8: case 9: return ratio(44);
        case 10: return kRatioPreLdpcNotApplicable;
        default: return kRatioNotApplicable;
        }
    }

    // 0x94: what the demultiplexer has found in the stream so far.
    if (!locked) return 0;
    const Transponder& t = *found;
    // The last stage each stream can reach. The DVB-S stream stops at 4 because it carries no
    // delivery descriptor.
    std::uint32_t stage = t.dvbS2 ? 5 : 4;
    // After lock the stage is 1 until 150 ms, 2 until 300 ms, 4 until 450 ms and then the final
    // one. A steady simulation starts at the final stage.
    if (!options.steady) {
        if (sinceLock < 150) stage = 1;
        else if (sinceLock < 300) stage = 2;
        else if (sinceLock < 450) stage = std::min(stage, 4u);
    }
    // True for the DVB-S2 stream alone, as the other one ends at stage 4.
    const bool described = stage == 5;
    switch (setting) {
    case 1: return stage;
    // The identifiers appear one after the other, the transport stream's at stage 2 and the
    // network's at stage 4. Until then they read 0, so a reader has to look at the stage to tell a
    // missing value from a real one.
    case 2: return stage >= 2 ? t.tsId : 0;
    case 3: return stage >= 4 ? t.networkId : 0;
    case 4: return described ? 0x01175000 : 0;    // 11.75000 GHz, BCD
    case 5: return described ? 0x0192 : 0;        // 19.2 degrees, BCD
    case 6: return described ? 1 : 0;             // east
    // The real value is 0, the same as before anything is found, so no test of the stage is
    // needed.
    case 7: return 0;                             // linear horizontal
    case 8: return described ? 2 : 0;             // roll-off 0.20
    case 9: return described ? 1 : 0;             // DVB-S2
    case 10: return described ? 2 : 0;            // 8PSK
    case 11: return described ? 0x0275000 : 0;    // 27.5000 Msym/s, BCD
    case 12: return described ? 3 : 0;            // 3/4
    default: return 0;
    }
}
