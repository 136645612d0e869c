#include "serial/network/telnet_codec.h"

namespace telnet {

namespace {
// A sub-negotiation longer than this is no RFC 2217 answer; the rest is dropped.
constexpr std::size_t kLongestPayload = 64;
}  // namespace

void AppendEscaped(const std::uint8_t* bytes, std::size_t length, std::vector<std::uint8_t>& out) {
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == kIac) out.push_back(kIac);
    }
}

std::vector<std::uint8_t> Command(std::uint8_t verb, std::uint8_t option) { return {kIac, verb, option}; }

std::vector<std::uint8_t> SubNegotiation(std::uint8_t option, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> out{kIac, kSb, option};
    AppendEscaped(payload.data(), payload.size(), out);
    out.push_back(kIac);
    out.push_back(kSe);
    return out;
}

std::size_t Decoder::Feed(const std::uint8_t* bytes, std::size_t length, std::uint8_t* data,
                          std::vector<Event>& events) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = bytes[i];
        switch (m_state) {
        case State::Data:
            if (b == kIac) m_state = State::Iac;
            else data[out++] = b;
            break;
        case State::Iac:
            if (b == kIac) {
                data[out++] = kIac;
                m_state = State::Data;
            } else if (b >= kWill) {   // WILL, WONT, DO, DONT: the option follows
                m_verb = b;
                m_state = State::Verb;
            } else if (b == kSb) {
                m_sub = Event{.verb = kSb, .option = 0, .payload = {}};
                m_state = State::Sub;
            } else {
                m_state = State::Data;   // NOP, GA and the other one-byte commands
            }
            break;
        case State::Verb:
            events.push_back(Event{.verb = m_verb, .option = b, .payload = {}});
            m_state = State::Data;
            break;
        case State::Sub:
            if (b == kIac) {
                m_state = State::SubIac;
            } else if (m_sub.payload.size() < kLongestPayload + 1) {
                m_sub.payload.push_back(b);   // the first byte is the option
            }
            break;
        case State::SubIac:
            if (b == kIac) {
                if (m_sub.payload.size() < kLongestPayload + 1) m_sub.payload.push_back(kIac);
                m_state = State::Sub;
            } else {
                // SE ends it; anything else is a malformed end, taken as one.
                if (!m_sub.payload.empty()) {
                    m_sub.option = m_sub.payload.front();
                    m_sub.payload.erase(m_sub.payload.begin());
                    events.push_back(std::move(m_sub));
                }
                m_sub = Event{};
                m_state = State::Data;
            }
            break;
        }
    }
    return out;
}

}  // namespace telnet
