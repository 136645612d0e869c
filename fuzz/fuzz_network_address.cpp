// Arbitrary port names through the network address parser and the checks a
// port name meets before anything opens. The input is read as UTF-32 (four
// bytes a character), so that any wchar_t value can occur. An address that
// parses has a printable host and a port in range, and written out again it
// parses to the same address; a shown name is bounded and free of control
// characters.
#include "serial/network/network_address.h"
#include "serial/port_path.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::wstring name;
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::uint32_t c = 0;
        std::memcpy(&c, bytes + i, 4);
        name += static_cast<wchar_t>(c & 0x7FFFFFFF);
    }

    const std::string shown = ShownPortName(name);
    if (shown.size() > kShownNameLimit * 4 + 3) std::abort();
    for (const char c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
    const auto fault = PortNameFault(name);

    std::string reason;
    const auto address = ParseNetworkAddress(name, &reason);
    if (!address) {
        if (reason.empty()) std::abort();
        return 0;
    }
    if (!IsNetworkPortName(name) || fault) std::abort();
    if (address->port == 0 || address->host.empty()) std::abort();
    for (const char c : address->host) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) std::abort();
    }
    const bool v6 = address->host.find(':') != std::string::npos;
    const std::string again = (address->scheme == NetworkScheme::Tcp ? "tcp://" : "rfc2217://") +
                              (v6 ? "[" + address->host + "]" : address->host) + ":" +
                              std::to_string(address->port);
    const auto reparsed = ParseNetworkAddress(std::wstring(again.begin(), again.end()), &reason);
    if (!reparsed || reparsed->scheme != address->scheme || reparsed->host != address->host ||
        reparsed->port != address->port) {
        std::abort();
    }
    return 0;
}
