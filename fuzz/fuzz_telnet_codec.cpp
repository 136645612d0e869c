// Arbitrary bytes from a terminal server through the Telnet decoder, whole and
// split at a point the input chooses: both must give the same data and the
// same events, never more data than bytes, never a payload beyond its bound.
// Then the input taken as data: escaped and decoded, it must come back as it
// was, with no event.
#include "serial/network/telnet_codec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Decoded {
    std::vector<std::uint8_t> data;
    std::vector<telnet::Event> events;
};

void Feed(telnet::Decoder& decoder, const std::uint8_t* bytes, std::size_t length, Decoded& out) {
    std::vector<std::uint8_t> data(length);
    const std::size_t n = decoder.Feed(bytes, length, data.data(), out.events);
    if (n > length) std::abort();
    out.data.insert(out.data.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
}

bool Same(const telnet::Event& a, const telnet::Event& b) {
    return a.verb == b.verb && a.option == b.option && a.payload == b.payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t split = bytes[0] % size;
    const std::uint8_t* wire = bytes + 1;
    const std::size_t length = size - 1;

    telnet::Decoder whole;
    Decoded once;
    Feed(whole, wire, length, once);

    telnet::Decoder pieces;
    Decoded twice;
    Feed(pieces, wire, split > length ? length : split, twice);
    Feed(pieces, wire + (split > length ? length : split), length - (split > length ? length : split), twice);

    if (once.data != twice.data || once.events.size() != twice.events.size()) std::abort();
    for (std::size_t i = 0; i < once.events.size(); ++i) {
        if (!Same(once.events[i], twice.events[i])) std::abort();
        if (once.events[i].payload.size() > 64) std::abort();
    }

    std::vector<std::uint8_t> escaped;
    telnet::AppendEscaped(wire, length, escaped);
    telnet::Decoder back;
    Decoded round;
    Feed(back, escaped.data(), escaped.size(), round);
    if (!round.events.empty() || round.data != std::vector<std::uint8_t>(wire, wire + length)) std::abort();
    return 0;
}
