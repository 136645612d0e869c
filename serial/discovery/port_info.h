// What the system knows about each serial port discovery lists: its driver,
// the USB adapter behind it and the stable /dev/serial/by-id alias. For the
// port list of hvx5170ctl and the port box's tooltips.
#pragma once

#include <string>
#include <vector>

struct ComPortInfo {
    std::string name;   // as discovery lists it ("ttyUSB0"), the name --port takes
    // Empty where the system does not say.
    std::string driver;        // "ftdi_sio", "cdc_acm", "serial8250"
    std::string usbVendorId;   // "0403", as sysfs spells it
    std::string usbProductId;  // "6001"
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    std::string byIdAlias;     // "/dev/serial/by-id/usb-FTDI_…-if00-port0"
};

// The serial ports under sysfsRoot/class/tty, in discovery's order, with what
// sysfsRoot and byIdDir tell about each.
std::vector<ComPortInfo> DescribeComPorts(const std::string& sysfsRoot = "/sys",
                                          const std::string& byIdDir = "/dev/serial/by-id");

// The names discovery lists under classDir (a tree like /sys/class/tty), in
// its order: USB adapters first, then the rest, each in natural order.
std::vector<std::string> ComPortNames(const std::string& classDir);
