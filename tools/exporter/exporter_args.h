// hvx5170-exporter's command line: options anywhere, "--name value" or
// "--name=value", "--" ends the options; the operands are the ports.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

enum ExporterExit : int {
    kExporterOk = 0,
    kExporterFailure = 1,   // the listening address could not be used
    kExporterUsage = 2,     // bad arguments
};

struct ExporterArgs {
    std::string listen;                           // as given, "[HOST]:PORT"
    std::chrono::milliseconds minInterval{1000};
    std::vector<std::string> ports;               // as given, in order
    bool help = false;
    bool version = false;
};

// The arguments, or none with the reason in `error`.
std::optional<ExporterArgs> ParseExporterArgs(const std::vector<std::string>& args, std::string& error);

// "HOST:PORT", "[V6]:PORT" or ":PORT" (every address) as socket addresses to
// try in order: for ":PORT" the IPv6 wildcard, which takes IPv4 too, then the
// IPv4 one for a machine without IPv6. Empty, with the reason, when the text
// names no address.
std::vector<sockaddr_storage> ListenAddresses(const std::string& text, std::string& error);
