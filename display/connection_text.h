// Texts of the connection check: the status field, the mode field
// and the communication error box.
#pragma once

#include <string>

#include "protocol/hvx_handler.h"

// Status text for a result of OpenComPort (0 and -1 to -5; "UNKNOWN" else).
std::wstring OpenPortResultText(int result);

std::wstring ModeReadAttemptText(int attempt);     // "Try to read mode ... - Attempt %d"
std::wstring ModeReadFailedText(int failures);     // "Time out while reading mode - %d"

inline const std::wstring kNoHvx5170Text = L"No HVX-5170 connected.";
inline const std::wstring kInvalidModeText = L"Invalid mode. Reset HVX-51xx device.";
inline const std::wstring kModeOkText = L"OK";
inline const std::wstring kNoAnswerText = L"Cannot read data; No HVX-5170 connected?!";
inline const std::wstring kStoredInFlashText = L"Settings stored in FLASH memory";

// Mode field: "Normal operation", "Firmware upgrade" or empty.
std::wstring ModeFieldText(int operatingMode);

// The result code's name: HvxResultName, widened.
std::wstring ResultCodeName(HvxResult code);

// The communication error box's message for a result code.
std::wstring HandlerErrorText(HvxResult code);
