/*
 * Turns a port name into scheme, host and port in one pass from left to right, or into a reason
 * that says what stopped it. IsNetworkPortName and ParseNetworkAddress both start from SchemeOf,
 * so they agree on where the scheme ends. The parser keeps one index, at, which each step leaves
 * on the first character it did not take. Only the form is checked: no name is looked up here.
 */
#include "serial/network/network_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "serial/port_path.h"

namespace {

constexpr std::string_view kSeparator = "://";
constexpr std::string_view kUsage = "write tcp://HOST:PORT or rfc2217://HOST:PORT";

bool IsSchemeChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
           c == L'+' || c == L'-' || c == L'.';
}

bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

std::string Lower(std::string text) {
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The scheme before the first ':' when the name begins with one; else empty.
std::string SchemeOf(const std::wstring& name) {
    // A leading letter is required, so "/dev/ttyS0" has no scheme.
    if (name.empty() || !IsLetter(name[0])) return {};
    std::size_t end = 0;
    while (end < name.size() && IsSchemeChar(name[end])) ++end;
    if (end == name.size() || name[end] != L':') return {};
    // Narrowing loses nothing, as the loop passed ASCII only. Lower() keeps the length, so callers
    // can use the scheme's size as an index into name.
    return Lower(std::string(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(end)));
}

bool IsOurScheme(const std::string& scheme) { return scheme == "tcp" || scheme == "rfc2217"; }

bool IsHostNameChar(wchar_t c) {
    return IsLetter(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.' || c == L'_';
}

// How a character is shown in a reason: itself when printable ASCII, else its code.
std::string Shown(wchar_t c) {
    // A space falls outside this range and shows as U+0020.
    if (c > 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
}

std::optional<NetworkAddress> Refuse(std::string* reason, std::string text) {
    // A caller may pass a null reason; on success the string is left unwritten.
    if (reason != nullptr) *reason = std::move(text);
    return std::nullopt;
}

}  // namespace

bool IsNetworkPortName(const std::wstring& name) {
    const std::string scheme = SchemeOf(name);
    if (scheme.empty()) return false;
    const std::wstring rest = name.substr(scheme.size());
    return IsOurScheme(scheme) || rest.rfind(L"://", 0) == 0;
}

std::optional<NetworkAddress> ParseNetworkAddress(const std::wstring& name, std::string* reason) {
    const std::string scheme = SchemeOf(name);
    if (scheme.empty()) return Refuse(reason, "not a network address: " + std::string(kUsage));
    if (!IsOurScheme(scheme)) {
        return Refuse(reason, "unknown scheme \"" + scheme + "\": " + std::string(kUsage));
    }
    NetworkAddress address;
    address.scheme = scheme == "tcp" ? NetworkScheme::Tcp : NetworkScheme::Rfc2217;

    std::size_t at = scheme.size();
    if (name.compare(at, kSeparator.size(), L"://") != 0) {
        return Refuse(reason, "malformed address, \"://\" missing after \"" + scheme + "\": " +
                                  std::string(kUsage));
    }
    at += kSeparator.size();

    // The host: a bracketed IPv6 address, or a name or IPv4 address up to ':'.
    if (at < name.size() && name[at] == L'[') {
        const std::size_t close = name.find(L']', at);
        if (close == std::wstring::npos) return Refuse(reason, "malformed address: ']' missing");
        const std::wstring inside = name.substr(at + 1, close - at - 1);
        // Printable ASCII only: a NUL would end the text inet_pton reads.
        const bool printable = std::all_of(inside.begin(), inside.end(), [](wchar_t c) { return c > 0x20 && c < 0x7F; });
        // Characters beyond ASCII are cut short here, so the condition below must test printable,
        // taken from the wide text, before it trusts the host.
        address.host.assign(inside.begin(), inside.end());
        in6_addr ignored{};
        if (!printable || inet_pton(AF_INET6, address.host.c_str(), &ignored) != 1) {
            return Refuse(reason, "not an IPv6 address in brackets: [" + ShownPortName(inside) + "]");
        }
        // Now past the bracket: "[::1]80" fails the colon check below with a stray '8'.
        at = close + 1;
    } else {
        const std::size_t start = at;
        while (at < name.size() && IsHostNameChar(name[at])) ++at;
        address.host.assign(name.begin() + static_cast<std::ptrdiff_t>(start),
                            name.begin() + static_cast<std::ptrdiff_t>(at));
        if (address.host.empty()) {
            if (at < name.size() && name[at] != L':') {
                return Refuse(reason, "stray character " + Shown(name[at]) + " in the host name");
            }
            return Refuse(reason, "no host name: " + std::string(kUsage));
        }
    }

    if (at == name.size()) return Refuse(reason, "no port number: write HOST:PORT");
    if (name[at] != L':') return Refuse(reason, "stray character " + Shown(name[at]) + " in the host name");
    ++at;
    const std::size_t digits = at;
    std::uint32_t port = 0;
    while (at < name.size() && name[at] >= L'0' && name[at] <= L'9') {
        // The cap prevents wrapping: 4294967376 would otherwise become 80. Once at 1000000, a
        // further digit gives at least 10000000 and is cut back again, so the value stays out of
        // range.
        port = std::min<std::uint32_t>(port * 10 + static_cast<std::uint32_t>(name[at] - L'0'), 1000000);
        ++at;
    }
    if (at == digits) {
        if (at < name.size()) return Refuse(reason, "stray character " + Shown(name[at]) + " in the port number");
        return Refuse(reason, "no port number: write HOST:PORT");
    }
    if (at < name.size()) return Refuse(reason, "stray character " + Shown(name[at]) + " after the port number");
    // Leading zeros pass: "0080" gives 80. Everything from digits on is known to be digits here,
    // so the reason can quote it as typed.
    if (port == 0 || port > 65535) {
        return Refuse(reason, "port " + ShownPortName(std::wstring_view(name).substr(digits)) +
                                  " is out of range: 1 to 65535");
    }
    address.port = static_cast<std::uint16_t>(port);
    return address;
}
