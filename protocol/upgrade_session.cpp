#include "protocol/upgrade_steps.h"

namespace hvx {

UpgradeSession::UpgradeSession(FirmwareProgressCallback progress)
    : transport_(HvxRegisteredTransport()), progress_(progress)
{
}

void UpgradeSession::Report(std::uint32_t phase, std::int32_t progress) const
{
    if (progress_ != nullptr) {
        progress_(transport_.context, phase, progress);
    }
    Yield();
}

void UpgradeSession::Yield() const
{
    if (transport_.yieldHook != nullptr) {
        transport_.yieldHook(transport_.context);
    }
}

void UpgradeSession::Pause(std::uint32_t milliseconds) const
{
    if (transport_.delay != nullptr) {
        transport_.delay(transport_.context, milliseconds);
    }
}

void* UpgradeSession::Context() const { return transport_.context; }

}  // namespace hvx
