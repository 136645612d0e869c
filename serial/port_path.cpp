#include "serial/port_path.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "serial/network/network_address.h"

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A tty with a device behind it: a UART, a USB adapter, a modem. /dev/tty,
// /dev/console and the virtual consoles are ttys without one.
bool IsHardwareTty(dev_t device, const std::string& sysDevChar) {
    namespace fs = std::filesystem;
    const fs::path entry = fs::path(sysDevChar) /
                           (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    std::error_code error;
    const fs::path subsystem = fs::read_symlink(entry / "subsystem", error);
    if (error || subsystem.filename() != "tty") return false;
    return fs::exists(entry / "device", error);
}

}  // namespace

bool IsPseudoTerminalSlave(dev_t device) {
    const unsigned int majorNumber = major(device);
    return majorNumber >= 136 && majorNumber <= 143;
}

std::string ComPortPath(const std::wstring& name) {
    std::string path = name.find(L'/') == std::wstring::npos ? "/dev/" : "";
    for (const wchar_t c : name) AppendUtf8(path, static_cast<char32_t>(c));
    return path;
}

bool IsSerialLine(const std::string& path, dev_t* device, int* error,
                  const std::string& sysDevChar) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        *error = errno;
        return false;
    }
    if (S_ISCHR(status.st_mode) &&
        (IsPseudoTerminalSlave(status.st_rdev) || IsHardwareTty(status.st_rdev, sysDevChar))) {
        *device = status.st_rdev;
        return true;
    }
    *error = ENOTTY;
    return false;
}

std::optional<std::string> PortNameFault(const std::wstring& name) {
    if (name.empty()) return "the port name is empty";
    for (const wchar_t c : name) {
        if (c < 0x20 || c == 0x7F) return "a control character in the port name";
    }
    if (!IsNetworkPortName(name)) return std::nullopt;
    std::string reason;
    if (ParseNetworkAddress(name, &reason)) return std::nullopt;
    return reason;
}

std::string ShownPortName(std::wstring_view name) {
    std::string shown;
    std::size_t count = 0;
    for (const wchar_t c : name) {
        if (count++ == kShownNameLimit) return shown + "...";
        if (c < 0x20 || c == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kHex[(c >> 4) & 0xF];
            shown += kHex[c & 0xF];
        } else {
            AppendUtf8(shown, static_cast<char32_t>(c));
        }
    }
    return shown;
}
