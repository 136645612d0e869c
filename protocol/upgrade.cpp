#include "protocol/hvx_handler.h"

HvxResult HvxUpgradeFirmware(std::int32_t, std::uint32_t, FirmwareReadCallback, FirmwareProgressCallback)
{
    return HVX_E_INVALID_PARAMETER;
}
