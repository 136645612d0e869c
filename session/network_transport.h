// Opening a network port and the engine's transport functions over it.
#pragma once

#include <string>

#include "session/hvx_app_core.h"

// Connects to the terminal server named (tcp:// or rfc2217://), sets its line
// up and registers the network transport. 0 when open; -1 for every failure,
// with app.m_openErrno and app.m_openReason saying why. Nothing is sent to
// the module while opening.
int OpenNetworkPort(Hvx5170UtilAppCore& app, const std::wstring& name);

HvxResult NetworkPortSend(void* context, std::uint32_t address, const std::uint8_t* bytes,
                          std::uint32_t length);
HvxResult NetworkPortReceive(void* context, std::uint32_t address, std::uint8_t* buffer,
                             std::uint32_t count, std::uint32_t* received, std::uint32_t timeoutMs);
