// An imitation of the HVX-5130/5150/5170 module: one request frame in, the
// module's reply (or its silence) out. The model keeps the module's state
// (settings, flash, mode, reboots, firmware uploads) and knows nothing of
// ports or clocks: the caller passes the current time with every request.
//
//   HvxSimModel model(HvxSimOptions{.moduleType = 5150, .steady = true});
//   HvxSimReply reply = model.Handle(frameBytes, nowMs);
//   if (reply.hangUp) ...; else send reply.bytes after reply.delayMs
//
// tools/sim/loopback.h connects a model to the protocol engine in-process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class HvxSimFaultKind {
    NoReply,       // the request is taken, nothing is sent back
    BadChecksum,   // the normal reply with its checksum off by one
    Busy,          // a busy reply (kind B) of the normal length
    Error,         // a short error reply (kind E)
    Delay,         // the normal reply after `amount` ms (default 100)
    Noise,         // `amount` bytes of line noise (default 3) before the reply
    Late,          // the reply `amount` ms (default 50) after the category's deadline
    HangUp,        // the line closes as an unplugged adapter's would
};

// A fault for one request (by its number, 1 for the first request the module
// receives) or for every request to one setting.
struct HvxSimFault {
    HvxSimFaultKind kind = HvxSimFaultKind::NoReply;
    std::uint32_t requestNumber = 0;   // 0: by setting
    std::uint32_t category = 0;
    std::uint32_t setting = 0;
    std::uint32_t amount = 0;          // ms or bytes; 0 takes the default
};

// "KIND@N[=AMOUNT]" or "KIND@CAT:SET[=AMOUNT]", numbers decimal or 0x-hex;
// KIND is one of no-reply, checksum, busy, error, delay, noise, late, hangup.
std::optional<HvxSimFault> HvxSimParseFault(std::string_view text);

// The shape of the received signal over time.
enum class HvxSimSignal {
    Steady,   // the dish points at the satellite
    Sweep,    // the dish swings across it and back, once per sweepPeriodMs
};

struct HvxSimOptions {
    std::uint32_t moduleType = 5170;        // 5130, 5150 or 5170
    std::uint32_t subtype = 2;              // 2: "B"
    std::uint32_t firmwareVersion = 123;    // tenths: v12.3
    std::uint32_t hardwareVersion = 101;    // hundredths: v1.1
    std::uint32_t bootloaderVersion = 4;
    std::uint32_t fpgaVersion = 7;
    std::uint32_t serialNumber = 4012345;
    std::uint32_t productionDate = (2022u << 8) | 12u;   // year << 8 | month
    std::uint32_t mode = 0;                 // 0 normal operation, 1 firmware upgrade
    bool steady = false;                    // no noise, no lock changes on retuning
    HvxSimSignal signal = HvxSimSignal::Steady;
    std::uint32_t sweepPeriodMs = 20000;    // one swing out and back
    std::uint64_t seed = 1;                 // noise generator seed
    std::uint32_t rebootMs = 1000;          // silence after a reboot or mode change
    std::uint32_t eraseMs = 150;            // flash erase of a type 2 upgrade
    std::string stateFile{};                // stored settings; empty: none
    std::string imageOut{};                 // received firmware image; empty: none
    std::vector<HvxSimFault> faults{};
};

struct HvxSimReply {
    std::vector<std::uint8_t> bytes;        // empty: the module stays silent
    std::uint32_t delayMs = 0;              // before the first byte leaves
    bool hangUp = false;                    // close the line instead of replying
    std::uint32_t requestNumber = 0;
    std::string note;                       // why silent, which fault: for logs
    std::string warning;                    // for whoever runs the simulator (a failed persist)
};

class HvxSimModel {
public:
    explicit HvxSimModel(HvxSimOptions options);
    ~HvxSimModel();
    HvxSimModel(const HvxSimModel&) = delete;
    HvxSimModel& operator=(const HvxSimModel&) = delete;

    // Takes one request frame (STX .. ETX) received at nowMs (any monotonic
    // millisecond count that never goes back).
    HvxSimReply Handle(std::span<const std::uint8_t> frame, std::uint64_t nowMs);

    // Loads the stored settings from options.stateFile, when it exists.
    // Returns an error text for a file that exists but cannot be used.
    std::optional<std::string> LoadState();

    // The current value of a setting (zero-extended), for tests and logs.
    std::uint64_t Value(std::uint32_t category, std::uint32_t setting) const;
    // Sets a value directly. A measured value (receiver status, statistics,
    // satellite information) stays fixed at it from then on.
    void SetValue(std::uint32_t category, std::uint32_t setting, std::uint64_t value);

    // The firmware image assembled from the parts of the last upload.
    const std::vector<std::uint8_t>& ReceivedImage() const;
    const HvxSimOptions& Options() const;

    struct State;   // the module's inner state, private to the model's sources

private:
    std::unique_ptr<State> m_state;
};

// Where a sweep stands at a time: the signal's quality from 0 (the dish at
// the edge of its swing, off the satellite) to 1 (pointed straight at it) and
// the figures the receiver measures then, in tenths of a dB (of a dBmV for the
// power level). The curve is a raised cosine over the period: the edge at 0,
// the peak at half the period. Before noise; the peak is the steady signal.
struct HvxSimSweepPoint {
    double quality = 0;
    std::int32_t powerLevel = 0;
    std::int32_t snr = 0;
    std::int32_t mer = 0;
    std::int32_t esN0 = 0;
};
HvxSimSweepPoint HvxSimSweepAt(std::uint64_t nowMs, std::uint32_t periodMs);

// The category's reply time-out, 0 for a category the module does not know.
std::uint32_t HvxSimReplyTimeoutMs(std::uint32_t category);
