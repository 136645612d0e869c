// Pieces of the firmware upgrade shared by its procedures.
#pragma once

#include "protocol/hvx_handler.h"
#include "protocol/setting_ids.h"

namespace hvx {

// Reports, pauses and yields through the registered transport's context.
class UpgradeSession {
public:
    explicit UpgradeSession(FirmwareProgressCallback progress);
    void Report(std::uint32_t phase, std::int32_t progress) const;
    void Yield() const;
    void Pause(std::uint32_t milliseconds) const;
    void* Context() const;

private:
    const HvxTransport& transport_;
    FirmwareProgressCallback progress_;
};

// Module progress bytes are signed 8-bit numbers.
inline std::int32_t ProgressOfByte(std::uint32_t value)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}

// Type 2: waits until the module reports that the erasure has finished.
HvxResult WaitForErase(const UpgradeSession& session);

// Programming after the upload, one per update type.
HvxResult ProgramType1(const UpgradeSession& session);
HvxResult VerifyType2();
HvxResult ProgramType3(const UpgradeSession& session);

}  // namespace hvx
