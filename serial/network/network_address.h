// Port names that reach a module through a terminal server on the network:
// "tcp://HOST:PORT" (raw TCP, the line set up on the server) and
// "rfc2217://HOST:PORT" (Telnet with RFC 2217 line control). HOST is a name,
// an IPv4 address or a bracketed IPv6 address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class NetworkScheme { Tcp, Rfc2217 };

struct NetworkAddress {
    NetworkScheme scheme = NetworkScheme::Tcp;
    std::string host;   // without the brackets of an IPv6 address
    std::uint16_t port = 0;
};

// True when the name is meant as a network address: a scheme and "://", or
// one of our schemes and a colon (a URL short of its slashes). Such a name
// is never opened as a device path.
bool IsNetworkPortName(const std::wstring& name);

// The address, or nothing with *reason saying what is wrong with the name.
std::optional<NetworkAddress> ParseNetworkAddress(const std::wstring& name, std::string* reason);
