#include "protocol/hvx_handler.h"

namespace {
std::uint8_t blockBuffer[kHvxMaxBlockLength + 1];
}  // namespace

std::uint8_t* HvxBlockBuffer() { return blockBuffer; }

HvxResult HvxGetSetting(std::uint32_t, std::uint32_t, std::uint32_t*) { return HVX_E_INVALID_PARAMETER; }
HvxResult HvxGetSetting64(std::uint32_t, std::uint64_t*) { return HVX_E_INVALID_PARAMETER; }
HvxResult HvxSetSetting(std::uint32_t, std::uint32_t, std::int32_t) { return HVX_E_INVALID_PARAMETER; }
HvxResult HvxSetBlock(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t) { return HVX_E_INVALID_PARAMETER; }
