#include "protocol/hvx_handler.h"

#include <array>

namespace {

constexpr std::array<const char*, 26> kResultNames = {
    "HVX_OK",
    "HVX_E_ERROR_REPLY",
    "HVX_E_INCOMPLETE_MSG",
    "HVX_E_INCORRECT_CHECKSUM",
    "HVX_E_INCORRECT_REPLY",
    "HVX_E_INVALID_PARAMETER",
    "HVX_E_INVALID_MODE",
    "HVX_E_NOT_SUPPORTED",
    "HVX_E_NULL_PNTR",
    "HVX_E_OUT_OF_MEM",
    "HVX_E_PORT_CLOSED",
    "HVX_E_RX_FAILED",
    "HVX_E_RXFUNC_NULL_PNTR",
    "HVX_E_TIME_OUT",
    "HVX_E_TX_FAILED",
    "HVX_E_TXFUNC_NULL_PNTR",
    "HVX_E_UPG_FAILED",
    "HVX_E_UPG_FILE_ERROR",
    "HVX_E_UPG_FILE_INVALID_CHECKSUM",
    "HVX_E_UPG_NULL_PNTR",
    "HVX_E_UPG_VERIFY_FAILED",
    "HVX_E_BUSY_REPLY",
    "HVX_GOT_LESS_DATA",
    "HVX_GOT_MORE_DATA",
    "HVX_GOT_NO_DATA",
    "HVX_REPLY_IGNORED",
};

}  // namespace

const char* HvxResultName(HvxResult result)
{
    if (result < 0 || result >= static_cast<HvxResult>(kResultNames.size())) {
        return "UNKOWN";   // the module's own spelling
    }
    return kResultNames[static_cast<std::size_t>(result)];
}
