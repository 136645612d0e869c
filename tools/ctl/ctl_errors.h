// Failures told as what happened and what to do, each naming its code: the
// engine's result code, or the system's error name for a port that does not
// open.
#pragma once

#include <string>

#include "protocol/hvx_handler.h"

// "the module refused the request (HVX_E_ERROR_REPLY)".
std::string FailureAdvice(HvxResult code);

// Why `path` did not open and what to do, one or more lines without the
// program's prefix: "/dev/ttyUSB0: Permission denied (EACCES)" and advice.
std::string OpenFailureText(const std::string& path, int error);

// "1234 (minicom)" for each process this user may see holding `path` open,
// joined by ", "; empty when none is visible. procRoot is /proc but for tests.
std::string PortHolders(const std::string& path, const std::string& procRoot = "/proc");
