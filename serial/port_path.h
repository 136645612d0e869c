// From the name the user picked or typed to the device it opens, and the check
// that the device is a serial line before anything opens it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A name without "/" is a device in /dev ("ttyUSB0" -> "/dev/ttyUSB0"); a
// name with "/" is the path itself. UTF-8 on the file system.
std::string ComPortPath(const std::wstring& name);

// Unix98 pseudo-terminal slaves use majors 136 to 143.
bool IsPseudoTerminalSlave(dev_t device);

// True when path is a pseudo-terminal slave or a tty with hardware behind it;
// then *device holds its device number. Otherwise false with *error set:
// the errno of stat, or ENOTTY for anything that is not such a line (the
// controlling terminal /dev/tty, virtual consoles, other devices, files).
// sysDevChar is where the kernel lists character devices by number.
bool IsSerialLine(const std::string& path, dev_t* device, int* error,
                  const std::string& sysDevChar = "/sys/dev/char");

// What is wrong with a port name before anything is opened or sent: empty, a
// control character in it, or a network address that does not parse (its
// parser's reason). Nothing when the name is well formed, whether or not
// such a port exists.
std::optional<std::string> PortNameFault(const std::wstring& name);

// A port name as it may be echoed in a message: UTF-8, control characters
// written as \xNN, cut to kShownNameLimit characters with "..." after.
std::string ShownPortName(std::wstring_view name);
inline constexpr std::size_t kShownNameLimit = 64;
