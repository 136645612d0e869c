#include "protocol/hvx_handler.h"

HvxResult HvxTransact(std::uint32_t /*noReply*/) { return HVX_E_TXFUNC_NULL_PNTR; }
