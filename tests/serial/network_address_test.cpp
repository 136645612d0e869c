// Which port names are network addresses, and what a malformed one is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "serial/network/network_address.h"

namespace {

// A name that must parse, with the parts expected from it. The host is expected without its
// brackets: [::1] gives ::1.
struct GoodName {
    const char* label;
    const wchar_t* name;
    NetworkScheme scheme;
    const char* host;
    std::uint16_t port;
};

void PrintTo(const GoodName& c, std::ostream* out) { *out << c.label; }

class NetworkAddressAccepted : public ::testing::TestWithParam<GoodName> {};

TEST_P(NetworkAddressAccepted, GivesSchemeHostAndPort) {
    const GoodName& c = GetParam();
    // The ASSERT checks here and on the parsed address stop the test early, so an empty optional
    // is never dereferenced below.
    ASSERT_TRUE(IsNetworkPortName(c.name));
    std::string reason;
    const auto address = ParseNetworkAddress(c.name, &reason);
    ASSERT_TRUE(address.has_value()) << reason;
    EXPECT_EQ(address->scheme, c.scheme);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
}

// Ports 1 and 65535 are the two ends of the accepted range, and the scheme is recognized in
// capitals too.
INSTANTIATE_TEST_SUITE_P(
    Names, NetworkAddressAccepted,
    ::testing::Values(
        GoodName{"RawByName", L"tcp://localhost:2000", NetworkScheme::Tcp, "localhost", 2000},
        GoodName{"TelnetByIpv4", L"rfc2217://192.168.1.20:7001", NetworkScheme::Rfc2217, "192.168.1.20", 7001},
        GoodName{"BracketedIpv6", L"tcp://[::1]:4001", NetworkScheme::Tcp, "::1", 4001},
        GoodName{"SchemeInCapitals", L"RFC2217://rack-3.example.org:65535", NetworkScheme::Rfc2217,
                 "rack-3.example.org", 65535},
        GoodName{"LowestPort", L"tcp://h:1", NetworkScheme::Tcp, "h", 1}),
    [](const auto& info) { return std::string(info.param.label); });

using namespace std::literals;

// Ten thousand digits: the reason shows their start.
const std::wstring kLongPortText = L"tcp://rack:" + std::wstring(10000, L'9');
// A view into kLongPortText, so it must be defined after that string, which lives until the
// program ends.
const std::wstring_view kLongPort = kLongPortText;

struct BadName {
    const char* label;
    // A view keeps its length, so the row with a NUL inside reaches the test whole. Such a literal
    // needs the sv suffix, as conversion from a plain pointer would stop at the NUL.
    std::wstring_view name;
    const char* reason;   // a part of the reason given
};

void PrintTo(const BadName& c, std::ostream* out) { *out << c.label; }

class NetworkAddressRefused : public ::testing::TestWithParam<BadName> {};

// Refusal takes two steps: the name must still count as a network name, and only then must parsing
// fail with a reason that contains the row's text.
TEST_P(NetworkAddressRefused, SaysWhatIsWrong) {
    const BadName& c = GetParam();
    // Never taken for a device path: the network transport names the fault.
    const std::wstring name(c.name);
    EXPECT_TRUE(IsNetworkPortName(name));
    std::string reason;
    EXPECT_FALSE(ParseNetworkAddress(name, &reason).has_value());
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    // What the name holds is echoed bounded and without control characters.
    EXPECT_LT(reason.size(), 200u) << reason;
    // Where char is signed, bytes from 0x80 up are negative. The first comparison keeps them from
    // being counted as control characters.
    EXPECT_TRUE(std::none_of(reason.begin(), reason.end(), [](char ch) { return ch >= 0 && ch < 0x20; })) << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NetworkAddressRefused,
    ::testing::Values(BadName{"NoPort", L"tcp://rack", "no port number"},
                      BadName{"EmptyPort", L"rfc2217://rack:", "no port number"},
                      BadName{"PortZero", L"tcp://rack:0", "port 0 is out of range"},
                      BadName{"PortTooHigh", L"tcp://rack:65536", "port 65536 is out of range"},
                      BadName{"PortFarTooHigh", L"tcp://rack:99999999999999999999", "out of range"},
                      BadName{"UnknownScheme", L"socket://rack:2000", "unknown scheme \"socket\""},
                      BadName{"SlashesMissing", L"tcp:rack:2000", "\"://\" missing"},
                      BadName{"NoHost", L"tcp://:2000", "no host name"},
                      BadName{"TrailingSlash", L"tcp://rack:2000/", "stray character '/' after the port"},
                      BadName{"TrailingSpace", L"tcp://rack:2000 ", "stray character U+0020 after the port"},
                      BadName{"LetterInPort", L"tcp://rack:20x0", "stray character 'x' after the port"},
                      BadName{"UserPart", L"tcp://me@rack:2000", "stray character '@'"},
                      BadName{"SpaceInHost", L"tcp://ra ck:2000", "stray character U+0020 in the host"},
                      BadName{"Ipv6WithoutBrackets", L"tcp://::1:2000", "no host name"},
                      BadName{"BracketsUnclosed", L"tcp://[::1:2000", "']' missing"},
                      BadName{"NotIpv6InBrackets", L"tcp://[rack]:2000", "not an IPv6 address"},
                      // A NUL would end the text the address is read from.
                      BadName{"NulInBrackets", L"tcp://[f:799::\0+]:1"sv, "not an IPv6 address in brackets: [f:799::\\x00+]"},
                      BadName{"EscapeInBrackets", L"tcp://[::1\x1b[2J]:1"sv, "\\x1B"},
                      BadName{"LongPortNumber", kLongPort, "out of range"}),
    [](const auto& info) { return std::string(info.param.label); });

// A name that must be left to the local device code, however much it resembles an address.
struct LocalName {
    const char* label;
    const wchar_t* name;
};

class LocalPortName : public ::testing::TestWithParam<LocalName> {};

// Checks the classification alone; nothing is parsed or opened.
TEST_P(LocalPortName, StaysADevice) { EXPECT_FALSE(IsNetworkPortName(GetParam().name)); }

INSTANTIATE_TEST_SUITE_P(Names, LocalPortName,
                         ::testing::Values(LocalName{"TtyName", L"ttyUSB0"}, LocalName{"ComName", L"COM3"},
                                           LocalName{"AbsolutePath", L"/dev/pts/4"},
                                           LocalName{"RelativePathWithColon", L"serial/by-id/usb-x:y"},
                                           LocalName{"SchemeAfterDotSlash", L"./tcp://x:1"},
                                           LocalName{"Empty", L""}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
