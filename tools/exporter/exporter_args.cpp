#include "tools/exporter/exporter_args.h"

#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "tools/exporter/exporter_words.h"

namespace {

constexpr long kMaxIntervalMs = 24L * 3600 * 1000;

bool TakesValue(std::string_view name) {
    for (const ExporterOption& option : ExporterOptions()) {
        if (option.name == name) return !option.valueName.empty();
    }
    return false;
}

bool Known(std::string_view name) {
    return std::any_of(ExporterOptions().begin(), ExporterOptions().end(),
                       [&](const ExporterOption& option) { return option.name == name; });
}

std::optional<long> Whole(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ExporterArgs> ParseExporterArgs(const std::vector<std::string>& args, std::string& error) {
    ExporterArgs parsed;
    parsed.listen = ":" + std::to_string(kDefaultListenPort);
    parsed.minInterval = std::chrono::milliseconds(kDefaultMinIntervalMs);
    bool operandsOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
            parsed.ports.push_back(arg);
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (!Known(name)) {
            error = "unknown option --" + name;
            return std::nullopt;
        }
        std::optional<std::string> value;
        if (equals != std::string::npos) value = arg.substr(equals + 1);
        if (TakesValue(name) && !value) {
            if (i + 1 >= args.size()) {
                error = "--" + name + " needs a value";
                return std::nullopt;
            }
            value = args[++i];
        }
        if (!TakesValue(name) && value) {
            error = "--" + name + " takes no value";
            return std::nullopt;
        }
        if (name == "help") parsed.help = true;
        if (name == "version") parsed.version = true;
        if (name == "listen") parsed.listen = *value;
        if (name == "min-interval") {
            const std::optional<long> ms = Whole(*value);
            if (!ms || *ms < 0 || *ms > kMaxIntervalMs) {
                error = "--min-interval takes milliseconds from 0 to " + std::to_string(kMaxIntervalMs) +
                        ", not \"" + *value + "\"";
                return std::nullopt;
            }
            parsed.minInterval = std::chrono::milliseconds(*ms);
        }
    }
    if (parsed.help || parsed.version) return parsed;
    if (parsed.ports.empty()) {
        error = "no PORT given";
        return std::nullopt;
    }
    std::vector<std::string> seen;
    for (const std::string& port : parsed.ports) {
        if (std::find(seen.begin(), seen.end(), port) != seen.end()) {
            error = "PORT " + port + " is given twice";
            return std::nullopt;
        }
        seen.push_back(port);
    }
    std::string listenError;
    if (ListenAddresses(parsed.listen, listenError).empty()) {
        error = "--listen " + parsed.listen + ": " + listenError;
        return std::nullopt;
    }
    return parsed;
}

std::vector<sockaddr_storage> ListenAddresses(const std::string& text, std::string& error) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        error = "write ADDRESS:PORT (:PORT for every address)";
        return {};
    }
    std::string host = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    const std::optional<long> port = Whole(portText);
    if (!port || *port < 0 || *port > 65535) {
        error = "the port must be a number from 0 to 65535";
        return {};
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    std::vector<sockaddr_storage> addresses;
    if (host.empty()) {
        sockaddr_storage any6{};
        auto& v6 = reinterpret_cast<sockaddr_in6&>(any6);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_any;
        v6.sin6_port = htons(static_cast<std::uint16_t>(*port));
        sockaddr_storage any4{};
        auto& v4 = reinterpret_cast<sockaddr_in&>(any4);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_ANY);
        v4.sin_port = htons(static_cast<std::uint16_t>(*port));
        return {any6, any4};
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), portText.c_str(), &hints, &found);
    if (status != 0) {
        error = gai_strerror(status);
        return {};
    }
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        sockaddr_storage address{};
        std::memcpy(&address, entry->ai_addr, std::min<std::size_t>(entry->ai_addrlen, sizeof address));
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses;
}
