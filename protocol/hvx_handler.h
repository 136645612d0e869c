// HVX-5170B device protocol engine: the module's catalogue, result codes, frame
// codec, transactions, setting operations and firmware upgrade procedures.
// This header is the engine's whole interface. Standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// ---------------------------------------------------------------------------
// Result codes
// ---------------------------------------------------------------------------
using HvxResult = std::int32_t;

enum : HvxResult {
    HVX_OK = 0,
    HVX_E_ERROR_REPLY = 1,
    HVX_E_INCOMPLETE_MSG = 2,
    HVX_E_INCORRECT_CHECKSUM = 3,
    HVX_E_INCORRECT_REPLY = 4,
    HVX_E_INVALID_PARAMETER = 5,
    HVX_E_INVALID_MODE = 6,
    HVX_E_NOT_SUPPORTED = 7,
    HVX_E_NULL_PNTR = 8,
    HVX_E_OUT_OF_MEM = 9,
    HVX_E_PORT_CLOSED = 10,
    HVX_E_RX_FAILED = 11,
    HVX_E_RXFUNC_NULL_PNTR = 12,
    HVX_E_TIME_OUT = 13,
    HVX_E_TX_FAILED = 14,
    HVX_E_TXFUNC_NULL_PNTR = 15,
    HVX_E_UPG_FAILED = 16,
    HVX_E_UPG_FILE_ERROR = 17,
    HVX_E_UPG_FILE_INVALID_CHECKSUM = 18,
    HVX_E_UPG_NULL_PNTR = 19,
    HVX_E_UPG_VERIFY_FAILED = 20,
    HVX_E_BUSY_REPLY = 21,
    HVX_GOT_LESS_DATA = 22,
    HVX_GOT_MORE_DATA = 23,
    HVX_GOT_NO_DATA = 24,
    HVX_REPLY_IGNORED = 25,
};

// HvxSetSetting's refusal of a value too wide for a 1- or 2-byte setting.
// The module's code list gives it no name; it is shown as "UNKOWN".
inline constexpr HvxResult kHvxValueTooWide = 26;

// Display name of a result code: the code's name for 0..25, "UNKOWN" otherwise.
const char* HvxResultName(HvxResult result);

// ---------------------------------------------------------------------------
// Fixed tables
// ---------------------------------------------------------------------------
struct HvxCategoryInfo {
    std::uint32_t category;
    std::uint32_t indexed;          // 1: frames carry a 16-bit sub-index
    std::uint32_t replyTimeoutMs;
    const char* name;
};

struct HvxSettingInfo {
    std::uint32_t category;
    std::uint32_t setting;
    std::uint32_t factor;
    std::uint32_t typeCode;         // 0..7, fixes the value size
    const char* name;
};

std::span<const HvxCategoryInfo> HvxCategoryTable();      // 16 rows
std::span<const HvxSettingInfo> HvxSettingsCatalogue();   // 174 rows

// Value size in bytes (1, 2, 4, 6, 8 or 16), 0 for a pair not in the catalogue.
std::int32_t HvxSettingSize(std::uint32_t category, std::uint32_t setting);

// First category row with that number, nullptr when there is none.
const HvxCategoryInfo* HvxFindCategory(std::uint32_t category);

// First catalogue row for the pair, nullptr when there is none.
const HvxSettingInfo* HvxFindSetting(std::uint32_t category, std::uint32_t setting);

// Firmware update type for a module type (its family, protocol/module_family.h);
// HVX_E_NOT_SUPPORTED when unknown.
HvxResult HvxLookupUpdateType(std::uint32_t moduleType, std::uint32_t* updateType);

// ---------------------------------------------------------------------------
// Transport registration
// ---------------------------------------------------------------------------
using HvxTransmitFn = HvxResult (*)(void* context, std::uint32_t address,
                                    const std::uint8_t* bytes, std::uint32_t length);
using HvxReceiveFn = HvxResult (*)(void* context, std::uint32_t address, std::uint8_t* buffer,
                                   std::uint32_t count, std::uint32_t* received,
                                   std::uint32_t timeoutMs);
using HvxDelayFn = int (*)(void* context, std::uint32_t milliseconds);
using HvxYieldFn = int (*)(void* context);

struct HvxTransport {
    HvxTransmitFn transmit = nullptr;
    HvxReceiveFn receive = nullptr;
    HvxDelayFn delay = nullptr;
    HvxYieldFn yieldHook = nullptr;   // optional
    void* context = nullptr;
};

// Sets all five fields together (the serial link does so when a port opens).
void HvxRegisterTransport(const HvxTransport& transport);
const HvxTransport& HvxRegisteredTransport();

// ---------------------------------------------------------------------------
// The one request/reply record and the frame buffer
// ---------------------------------------------------------------------------
inline constexpr std::uint32_t kHvxModuleAddress = 0x60;
inline constexpr std::size_t kHvxFrameBufferSize = 2064;
inline constexpr std::int32_t kHvxMaxBlockLength = 2048;

struct HvxRequestRecord {
    // request half
    std::uint32_t address;
    std::uint32_t category;
    std::uint32_t setting;
    std::uint32_t isRead;
    std::uint32_t subIndex;
    std::uint32_t checksum;
    std::int32_t dataLength;
    std::uint32_t hexEncode;
    std::uint32_t inOrder;
    const std::uint8_t* data;
    // reply half
    std::uint32_t replyAddress;
    std::uint32_t replyCategory;
    std::uint32_t replySetting;
    std::uint32_t replyKind;       // 1 read, 0 write/other, 0x42 busy, 0x45 error
    std::uint32_t replySubIndex;
    std::uint32_t replyChecksum;
    std::int32_t valueSize;        // in: expected value bytes; out: bytes decoded
    std::uint32_t replyInOrder;
    std::uint8_t* replyData;
};

// Each thread has its own record and buffer, as it has its own transport
// registration: a program may talk to several modules at once, one thread each.
extern thread_local HvxRequestRecord HvxRequest;
extern thread_local std::uint8_t HvxFrameBuffer[kHvxFrameBufferSize];

// Two's complement of the byte sum modulo 256.
std::uint8_t HvxChecksum(const std::uint8_t* bytes, std::size_t length);

// Runs one exchange for the request now in HvxRequest.
HvxResult HvxTransact(std::uint32_t noReply);

// ---------------------------------------------------------------------------
// Setting access
// ---------------------------------------------------------------------------
HvxResult HvxGetSetting(std::uint32_t category, std::uint32_t setting, std::uint32_t* value);
HvxResult HvxGetSetting64(std::uint32_t setting, std::uint64_t* value);   // category 0x92
HvxResult HvxSetSetting(std::uint32_t category, std::uint32_t setting, std::int32_t value);
// The module's type (5170, 5130, 5150), setting 5 "Type" of category 0x01.
HvxResult HvxReadModuleType(std::uint32_t* type);
// Sends the first `length` bytes of the block buffer as they are.
HvxResult HvxSetBlock(std::uint32_t category, std::uint32_t setting, std::uint32_t subIndex,
                      std::int32_t length);
// Room for the longest encoded part and a terminating zero.
std::uint8_t* HvxBlockBuffer();

// ---------------------------------------------------------------------------
// Firmware upgrade
// ---------------------------------------------------------------------------
inline constexpr std::uint32_t kHvxPartSize = 1024;

enum HvxUpgradePhase : std::uint32_t {
    HVX_PHASE_INIT = 0,
    HVX_PHASE_UPLOADING = 1,
    HVX_PHASE_PROGRAMMING = 2,
    HVX_PHASE_FINISHED = 3,
};

using FirmwareReadCallback = HvxResult (*)(void* context, std::uint8_t* buffer, std::uint32_t count);
using FirmwareProgressCallback = void (*)(void* context, std::uint32_t phase, std::int32_t progress);

HvxResult HvxUpgradeFirmware(std::int32_t fileSize, std::uint32_t updateType,
                             FirmwareReadCallback readCallback,
                             FirmwareProgressCallback progressCallback);

// Part encodings; both return the encoded length.
std::size_t HvxHexEncodePart(const std::uint8_t* part, std::size_t length, std::uint8_t* out);
std::size_t HvxPackPart7(const std::uint8_t* part, std::size_t length, std::uint8_t* out);
std::size_t HvxPackedLength(std::size_t length);   // 8n/7 rounded up

// Bounds on every upgrade poll loop: a loop ends with HVX_E_TIME_OUT after this
// long without any answer from the module (a busy reply is an answer), or after
// this long in the same loop.
inline constexpr std::uint32_t kHvxPollSilenceLimitMs = 30'000;
inline constexpr std::uint32_t kHvxPollLoopLimitMs = 600'000;

// Test seam: the clock the poll bounds are measured with, and the bounds.
using HvxClockFn = std::uint64_t (*)();   // milliseconds, monotonic
struct HvxPollLimits {
    std::uint32_t silenceMs = kHvxPollSilenceLimitMs;
    std::uint32_t loopMs = kHvxPollLoopLimitMs;
    HvxClockFn clock = nullptr;           // nullptr: steady_clock
};
void HvxSetPollLimits(const HvxPollLimits& limits);
