// The Telnet layer of rfc2217:// lines: data with IAC bytes passes both ways,
// and commands are taken out wherever the reads split them.
#include <gtest/gtest.h>

#include <vector>

#include "serial/network/telnet_codec.h"

namespace {

namespace t = telnet;
using Bytes = std::vector<std::uint8_t>;

struct Decoded {
    Bytes data;
    std::vector<t::Event> events;
};

// Feeds wire in pieces of the given size.
Decoded Decode(const Bytes& wire, std::size_t piece) {
    t::Decoder decoder;
    Decoded out;
    for (std::size_t at = 0; at < wire.size(); at += piece) {
        const std::size_t length = std::min(piece, wire.size() - at);
        Bytes data(length);
        data.resize(decoder.Feed(wire.data() + at, length, data.data(), out.events));
        out.data.insert(out.data.end(), data.begin(), data.end());
    }
    return out;
}

TEST(TelnetCodec, DataWithIacCrossesBothWaysWhereverTheReadsSplitIt) {
    // A packed firmware part: every byte has its top bit set, 0xFF among them.
    const Bytes data{0x02, 0xFF, 0x80, 0xFF, 0xFF, 0xF0, 0xFA, 0x03};
    Bytes wire;
    t::AppendEscaped(data.data(), data.size(), wire);
    EXPECT_EQ(wire, (Bytes{0x02, 0xFF, 0xFF, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFA, 0x03}));
    for (std::size_t piece = 1; piece <= wire.size(); ++piece) {
        const Decoded decoded = Decode(wire, piece);
        EXPECT_EQ(decoded.data, data) << "pieces of " << piece;
        EXPECT_TRUE(decoded.events.empty()) << "pieces of " << piece;
    }
}

TEST(TelnetCodec, CommandsBetweenDataAreTakenOutWhereverTheReadsSplitThem) {
    // A baud-rate answer of 0x0003E8FF (its last byte escaped), a WILL ECHO,
    // a NOP, and data around them.
    const Bytes wire{'A', 0xFF, 0xFA, 44, 101, 0x00, 0x03, 0xE8, 0xFF, 0xFF, 0xFF, 0xF0,
                     'B', 0xFF, 0xFB, 1, 0xFF, 0xF1, 'C'};
    for (std::size_t piece = 1; piece <= wire.size(); ++piece) {
        const Decoded decoded = Decode(wire, piece);
        EXPECT_EQ(decoded.data, (Bytes{'A', 'B', 'C'})) << "pieces of " << piece;
        ASSERT_EQ(decoded.events.size(), 2u) << "pieces of " << piece;
        EXPECT_EQ(decoded.events[0].verb, t::kSb);
        EXPECT_EQ(decoded.events[0].option, t::kComPort);
        EXPECT_EQ(decoded.events[0].payload, (Bytes{101, 0x00, 0x03, 0xE8, 0xFF}));
        EXPECT_EQ(decoded.events[1].verb, t::kWill);
        EXPECT_EQ(decoded.events[1].option, t::kEcho);
    }
}

TEST(TelnetCodec, SubNegotiationEscapesItsPayload) {
    EXPECT_EQ(t::SubNegotiation(t::kComPort, {1, 0x00, 0x03, 0xE8, 0xFF}),
              (Bytes{0xFF, 0xFA, 44, 1, 0x00, 0x03, 0xE8, 0xFF, 0xFF, 0xFF, 0xF0}));
}

TEST(TelnetCodec, AnEndlessSubNegotiationCannotGrowWithoutBound) {
    Bytes wire{0xFF, 0xFA, 44};
    wire.insert(wire.end(), 100000, 7);
    wire.insert(wire.end(), {0xFF, 0xF0, 'Z'});
    const Decoded decoded = Decode(wire, 4096);
    EXPECT_EQ(decoded.data, Bytes{'Z'});
    ASSERT_EQ(decoded.events.size(), 1u);
    EXPECT_LE(decoded.events[0].payload.size(), 64u);
}

}  // namespace
