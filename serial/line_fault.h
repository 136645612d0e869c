// What went wrong on the way to the module when the module is not to blame:
// the terminal server of a network port refused, took the device away or
// dropped the connection. A caller reads it after an opening or an exchange
// failed, to say what happened instead of blaming the module or the cable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class LineFault {
    None,             // nothing seen on the network side: the module did not answer as asked
    DeviceHeld,       // another client of the terminal server holds the device
    DeviceTaken,      // another client of the terminal server took the device from us
    ServerClosed,     // the terminal server closed the connection
    ConnectionReset,  // the connection was reset
};

// For people: "the device is in use by another client of the terminal server".
std::string LineFaultText(LineFault fault);

// Another client holds or took the device: retrying at once only fights it.
constexpr bool AnotherClientHasTheDevice(LineFault fault) {
    return fault == LineFault::DeviceHeld || fault == LineFault::DeviceTaken;
}

// The fault a terminal server's own words announce (ser2net's refusals and
// its kick notice), found anywhere in text, with *at (when given) where the
// words begin; None when text holds none.
LineFault ServerNoticeIn(std::string_view text, std::size_t* at = nullptr);
