// Port details from sysfs: the tty's device link leads to the driver and, for
// a USB adapter, up to the USB device with its identifiers and strings.
#include "serial/discovery/port_info.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// An attribute's first line without trailing blanks; empty when unreadable.
std::string Attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
        line.pop_back();
    }
    return line;
}

std::string LinkName(const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.filename().string();
}

// The first device at or above `device` that has USB identifiers, staying
// inside the sysfs tree; empty when the port is no USB adapter.
fs::path UsbDeviceOf(const fs::path& device, const fs::path& root) {
    for (fs::path dir = device; !dir.empty() && dir != root && dir != dir.parent_path();
         dir = dir.parent_path()) {
        std::error_code error;
        if (fs::exists(dir / "idVendor", error)) {
            return dir;
        }
    }
    return {};
}

// The by-id links, by the name of the port each leads to; the first in name
// order where several lead to one port.
std::string ByIdAliasOf(const std::string& port, const fs::path& byIdDir) {
    std::vector<std::string> aliases;
    std::error_code error;
    for (fs::directory_iterator it(byIdDir, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (linkError) continue;
        // udev writes "../../ttyUSB0": the port's node beside the serial folder.
        const fs::path resolved = (target.is_absolute() ? target : byIdDir / target).lexically_normal();
        if (resolved.filename() == port) {
            aliases.push_back(it->path().string());
        }
    }
    std::sort(aliases.begin(), aliases.end());
    return aliases.empty() ? std::string() : aliases.front();
}

}  // namespace

std::vector<ComPortInfo> DescribeComPorts(const std::string& sysfsRoot, const std::string& byIdDir) {
    const fs::path classDir = fs::path(sysfsRoot) / "class" / "tty";
    std::error_code error;
    const fs::path root = fs::canonical(sysfsRoot, error);
    std::vector<ComPortInfo> ports;
    for (const std::string& name : ComPortNames(classDir.string())) {
        ComPortInfo info;
        info.name = name;
        std::error_code deviceError;
        const fs::path device = fs::canonical(classDir / name / "device", deviceError);
        if (!deviceError) {
            info.driver = LinkName(device / "driver");
            if (const fs::path usb = UsbDeviceOf(device, root); !usb.empty()) {
                info.usbVendorId = Attribute(usb / "idVendor");
                info.usbProductId = Attribute(usb / "idProduct");
                info.manufacturer = Attribute(usb / "manufacturer");
                info.product = Attribute(usb / "product");
                info.serialNumber = Attribute(usb / "serial");
            }
        }
        info.byIdAlias = ByIdAliasOf(name, byIdDir);
        ports.push_back(std::move(info));
    }
    return ports;
}
