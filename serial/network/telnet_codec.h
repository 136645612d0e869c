// The Telnet layer of an rfc2217:// line: data bytes with IAC doubled on the
// way out, and on the way in the data separated from option negotiation and
// sub-negotiations, across reads that may split any sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace telnet {

inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPort = 44;

// Appends bytes to out with every IAC doubled.
void AppendEscaped(const std::uint8_t* bytes, std::size_t length, std::vector<std::uint8_t>& out);
// IAC verb option.
std::vector<std::uint8_t> Command(std::uint8_t verb, std::uint8_t option);
// IAC SB option payload... IAC SE, the payload escaped.
std::vector<std::uint8_t> SubNegotiation(std::uint8_t option, const std::vector<std::uint8_t>& payload);

// Something the far end said besides data.
struct Event {
    std::uint8_t verb = 0;                 // kWill, kWont, kDo, kDont or kSb
    std::uint8_t option = 0;
    std::vector<std::uint8_t> payload;     // of a sub-negotiation, unescaped
};

class Decoder {
public:
    // Takes length bytes off the wire; appends their data to data and what
    // else they said to events. Returns the number of data bytes appended.
    std::size_t Feed(const std::uint8_t* bytes, std::size_t length, std::uint8_t* data,
                     std::vector<Event>& events);

private:
    enum class State { Data, Iac, Verb, Sub, SubIac };
    State m_state = State::Data;
    std::uint8_t m_verb = 0;
    Event m_sub;
};

}  // namespace telnet
